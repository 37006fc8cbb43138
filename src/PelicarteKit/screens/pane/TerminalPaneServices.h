#pragma once

#include "PelicarteKit/screens/pane/TerminalSessionServices.h"

#include <memory>

namespace pelicarte {

class AccountResumeAsking;
class AgentCommands;
class CredentialGate;
class Curation;
class Favorites;
class FocusRun;
class GatewaySession;
class Preferences;
class ProfileAvatar;
struct ReadingOverlayServices;
class ReadingFetches;
class ReadingIdentity;
class ReadingViewRecords;
class ReadingPaths;
class ServerConnectionsReading;
class SessionLabels;
class SessionNotifications;
class SessionCreationAsking;
class SessionCreationReading;
class SessionRecoveryAsking;
class SessionRecoveryReading;
class SessionViewingAsking;
class SessionWindows;
class StatusSamplingReading;
class Steering;
class SteeringTriggers;
class TokenAccountsAsking;
class TokenAccountsReading;
class WorkspaceList;
class SavedServersReading;
class SessionDiscoveryReading;

// What the pane, its toolbar, menus and banners read and change of the application's state; the
// session's own part goes on to its session model, and the views other features make on the pane
// read the rest.
struct TerminalPaneServices {
    TerminalSessionServices session;
    const SavedServersReading& savedServers;
    const SessionDiscoveryReading& directory;
    WorkspaceList& workspaces;
    SessionLabels& labels;
    const StatusSamplingReading& sampling;
    const ServerConnectionsReading& connections;
    Favorites& favorites;
    Steering& steering;
    FocusRun& focusRun;
    Curation& curation;
    SessionWindows& windows;
    const SessionCreationReading& creation;
    SessionCreationAsking& creationAsking;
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
    const TokenAccountsReading& tokenAccounts;
    TokenAccountsAsking& tokenAccountsAsking;
    AccountResumeAsking& accountResume;
    const SessionRecoveryReading& recovery;
    SessionRecoveryAsking& recoveryAsking;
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
            holder.steering(),
            holder.focusRun(),
            holder.curation(),
            holder.sessionWindows(),
            holder.sessionCreation(),
            holder.sessionCreationAsking(),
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
            holder.tokenAccountsAsking(),
            holder.accountResumeAsking(),
            holder.sessionRecovery(),
            holder.sessionRecoveryAsking(),
            holder.agentCommands(),
            holder.gatewaySession()};
}

// What a readable overlay reads and changes of these.
ReadingOverlayServices readingOverlayServices(const TerminalPaneServices& services);

} // namespace pelicarte
