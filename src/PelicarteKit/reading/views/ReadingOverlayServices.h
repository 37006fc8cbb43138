#pragma once

namespace pelicarte {

class AgentCommands;
class Preferences;
class ProfileAvatar;
class ReadingFetches;
class ReadingPaths;
class ReadingViewRecords;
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
    ReadingViewRecords& readingViewRecords;
    ReadingFetches& readingFetches;
    ReadingPaths& readingPaths;
    AgentCommands& agentCommands;
    SessionNotifications& sessionNotifications;
};

} // namespace pelicarte
