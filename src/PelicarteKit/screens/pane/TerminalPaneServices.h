#pragma once

#include "PelicarteKit/screens/pane/TerminalSessionServices.h"

#include <memory>

namespace pelicarte {

class AccountResume;
class AgentCommands;
class CredentialGate;
class CurationAsking;
class CurationReading;
class FavoritesAsking;
class FavoritesReading;
class FocusRunAsking;
class GatewaySession;
class PreferencesReading;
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
class SessionWindowsAsking;
class SessionWindowsReading;
class StatusSamplingReading;
class SteeringAsking;
class SteeringReading;
class SteeringTriggersAsking;
class SteeringTriggersReading;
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
    const SteeringReading& steering;
    SteeringAsking& steeringAsking;
    FocusRunAsking& focusRun;
    const CurationReading& curation;
    CurationAsking& curationAsking;
    const SessionWindowsReading& windows;
    SessionWindowsAsking& windowsAsking;
    SessionCreation& creation;
    CredentialGate& credentialGate;
    SessionViewingAsking& viewing;
    const PreferencesReading& preferences;
    ReadingViewRecords& readingViewRecords;
    ReadingFetches& readingFetches;
    ReadingPaths& readingPaths;
    ProfileAvatar& profileAvatar;
    const SteeringTriggersReading& steeringTriggers;
    SteeringTriggersAsking& steeringTriggersAsking;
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
            holder.steeringAsking(),
            holder.focusRun(),
            holder.curation(),
            holder.curationAsking(),
            holder.sessionWindows(),
            holder.sessionWindowsAsking(),
            holder.sessionCreation(),
            holder.credentialGate(),
            holder.sessionViewingAsking(),
            holder.preferences(),
            holder.readingViewRecords(),
            holder.readingFetches(),
            holder.readingPaths(),
            holder.profileAvatar(),
            holder.steeringTriggers(),
            holder.steeringTriggersAsking(),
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
