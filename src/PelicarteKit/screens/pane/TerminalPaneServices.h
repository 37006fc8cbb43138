#pragma once

#include "PelicarteKit/screens/pane/TerminalSessionServices.h"

#include <memory>

namespace pelicarte {

class AccountResume;
class AgentCommands;
class CredentialGate;
class Curation;
class FavoritesAsking;
class FavoritesReading;
class FocusRun;
class GatewaySession;
class Preferences;
class ProfileAvatar;
struct ReadingOverlayServices;
class ReadingFetches;
class ReadingIdentity;
class ReadingViewRecords;
class ReadingPaths;
class ServerConnections;
class SessionLabels;
class SessionNotifications;
class SessionCreation;
class SessionRecovery;
class SessionViewingAsking;
class SessionWindows;
class StatusSamplingReading;
class Steering;
class SteeringTriggers;
class TokenAccounts;
class WorkspaceListReading;
class SavedServersReading;
class SessionDiscoveryReading;

// What the pane, its toolbar, menus and banners read and change of the application's state; the
// session's own part goes on to its session model, and the views other features make on the pane
// read the rest.
struct TerminalPaneServices {
    TerminalSessionServices session;
    const SavedServersReading& savedServers;
    const SessionDiscoveryReading& directory;
    const WorkspaceListReading& workspaces;
    SessionLabels& labels;
    const StatusSamplingReading& sampling;
    ServerConnections& connections;
    const FavoritesReading& favorites;
    FavoritesAsking& favoritesAsking;
    Steering& steering;
    FocusRun& focusRun;
    Curation& curation;
    SessionWindows& windows;
    SessionCreation& creation;
    CredentialGate& credentialGate;
    SessionViewingAsking& viewing;
    Preferences& preferences;
    ReadingViewRecords& readingViewRecords;
    ReadingFetches& readingFetches;
    ReadingPaths& readingPaths;
    ProfileAvatar& profileAvatar;
    SteeringTriggers& steeringTriggers;
    SessionNotifications& sessionNotifications;
    ReadingIdentity& readingIdentity;
    TokenAccounts& tokenAccounts;
    AccountResume& accountResume;
    SessionRecovery& recovery;
    AgentCommands& agentCommands;
    std::shared_ptr<GatewaySession> gatewaySession;
};

// The services out of the one holder of them all, the application model, which the pane does not
// otherwise know.
template <typename Holder> TerminalPaneServices terminalPaneServicesOf(Holder& holder) {
    return {terminalSessionServicesOf(holder),
            holder.savedServers(),
            holder.sessionDirectory(),
            holder.workspaceList(),
            holder.sessionLabels(),
            holder.statusSampling(),
            holder.serverConnections(),
            holder.favorites(),
            holder.favoritesAsking(),
            holder.steering(),
            holder.focusRun(),
            holder.curation(),
            holder.sessionWindows(),
            holder.sessionCreation(),
            holder.credentialGate(),
            holder.sessionViewingAsking(),
            holder.preferences(),
            holder.readingViewRecords(),
            holder.readingFetches(),
            holder.readingPaths(),
            holder.profileAvatar(),
            holder.steeringTriggers(),
            holder.sessionNotifications(),
            holder.readingIdentity(),
            holder.tokenAccounts(),
            holder.accountResume(),
            holder.sessionRecovery(),
            holder.agentCommands(),
            holder.gatewaySession()};
}

// What a readable overlay reads and changes of these.
ReadingOverlayServices readingOverlayServices(const TerminalPaneServices& services);

} // namespace pelicarte
