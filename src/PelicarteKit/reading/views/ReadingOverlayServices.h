/*
 * Bundles references to the model's services, so that an overlay can be handed them as one value;
 * the const ones are there to be read, the others may also be changed.
 */
#pragma once

namespace pelicarte {

class AgentCommands;
class PreferencesReading;
class ProfileAvatar;
class ReadingFetches;
class ReadingPaths;
class ReadingViewRecords;
class SavedServersReading;
class SessionLabels;
class SessionNotifications;
class SteeringTriggersAsking;
class SteeringTriggersReading;

// What a readable overlay reads and changes of the model.
struct ReadingOverlayServices {
    // Nothing here is owned: each service must outlive every copy of this struct. Being
    // references, the members must all be bound when it is made and cannot be pointed elsewhere
    // later.
    const PreferencesReading& preferences;
    SessionLabels& sessionLabels;
    ProfileAvatar& profileAvatar;
    const SavedServersReading& savedServers;
    const SteeringTriggersReading& steeringTriggers;
    SteeringTriggersAsking& steeringTriggersAsking;
    ReadingViewRecords& readingViewRecords;
    ReadingFetches& readingFetches;
    ReadingPaths& readingPaths;
    AgentCommands& agentCommands;
    SessionNotifications& sessionNotifications;
};

} // namespace pelicarte
