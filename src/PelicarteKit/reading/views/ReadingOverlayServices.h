#pragma once

namespace pelicarte {

class PreferencesReading;
class AgentCommandsAsking;
class ProfileAvatarReading;
class ReadingFetchesAsking;
class ReadingPathOpening;
class ReadingViewRecordsAsking;
class SavedServersReading;
class SteeringTriggersAsking;
class SteeringTriggersReading;
class SessionLabelsReading;
class SessionNotificationsAsking;

// What a readable overlay reads and changes of the model.
struct ReadingOverlayServices {
    const PreferencesReading& preferences;
    const SessionLabelsReading& sessionLabels;
    const ProfileAvatarReading& profileAvatar;
    const SavedServersReading& savedServers;
    const SteeringTriggersReading& steeringTriggers;
    SteeringTriggersAsking& steeringTriggersAsking;
    ReadingViewRecordsAsking& readingViewRecords;
    ReadingFetchesAsking& readingFetches;
    ReadingPathOpening& readingPaths;
    AgentCommandsAsking& agentCommands;
    SessionNotificationsAsking& sessionNotifications;
};

} // namespace pelicarte
