#pragma once

namespace pelicarte {

class AgentCommandsAsking;
class Preferences;
class ProfileAvatarReading;
class ReadingFetchesAsking;
class ReadingPathOpening;
class ReadingViewRecordsAsking;
class SavedServersReading;
class SessionLabelsReading;
class SessionNotificationsAsking;
class SteeringTriggers;

// What a readable overlay reads and changes of the model.
struct ReadingOverlayServices {
    Preferences& preferences;
    const SessionLabelsReading& sessionLabels;
    const ProfileAvatarReading& profileAvatar;
    const SavedServersReading& savedServers;
    SteeringTriggers& steeringTriggers;
    ReadingViewRecordsAsking& readingViewRecords;
    ReadingFetchesAsking& readingFetches;
    ReadingPathOpening& readingPaths;
    AgentCommandsAsking& agentCommands;
    SessionNotificationsAsking& sessionNotifications;
};

} // namespace pelicarte
