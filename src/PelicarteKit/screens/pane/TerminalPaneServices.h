#pragma once

#include "PelicarteKit/screens/pane/TerminalSessionServices.h"

#include <memory>

namespace pelicarte {

class AccountResume;
class CurationAsking;
class CurationReading;
class AgentCommandsAsking;
class CredentialGateAsking;
class Favorites;
class FocusRunAsking;
class GatewaySession;
class PreferencesReading;
class ProfileAvatarReading;
struct ReadingOverlayServices;
class ReadingFetchesAsking;
class ReadingIdentityAsking;
class ReadingViewRecordsAsking;
class ReadingViewRecordsReading;
class ReadingPathOpening;
class ServerConnections;
class SessionLabelsReading;
class SessionNotificationsAsking;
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
    const SessionLabelsReading& labels;
    const StatusSamplingReading& sampling;
    ServerConnections& connections;
    Favorites& favorites;
    const SteeringReading& steering;
    SteeringAsking& steeringAsking;
    FocusRunAsking& focusRun;
    const CurationReading& curation;
    CurationAsking& curationAsking;
    const SessionWindowsReading& windows;
    SessionWindowsAsking& windowsAsking;
    SessionCreation& creation;
    CredentialGateAsking& credentialGate;
    SessionViewingAsking& viewing;
    const PreferencesReading& preferences;
    const ReadingViewRecordsReading& readingViewRecords;
    ReadingViewRecordsAsking& readingViewRecordsAsking;
    ReadingFetchesAsking& readingFetches;
    ReadingPathOpening& readingPaths;
    const ProfileAvatarReading& profileAvatar;
    const SteeringTriggersReading& steeringTriggers;
    SteeringTriggersAsking& steeringTriggersAsking;
    SessionNotificationsAsking& sessionNotifications;
    ReadingIdentityAsking& readingIdentity;
    TokenAccounts& tokenAccounts;
    AccountResume& accountResume;
    SessionRecovery& recovery;
    AgentCommandsAsking& agentCommands;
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
            holder.steeringAsking(),
            holder.focusRun(),
            holder.curation(),
            holder.curationAsking(),
            holder.sessionWindows(),
            holder.sessionWindowsAsking(),
            holder.sessionCreation(),
            holder.credentialGateAsking(),
            holder.sessionViewingAsking(),
            holder.preferences(),
            holder.readingViewRecords(),
            holder.readingViewRecordsAsking(),
            holder.readingFetchesAsking(),
            holder.readingPathOpening(),
            holder.profileAvatar(),
            holder.steeringTriggers(),
            holder.steeringTriggersAsking(),
            holder.sessionNotificationsAsking(),
            holder.readingIdentityAsking(),
            holder.tokenAccounts(),
            holder.accountResume(),
            holder.sessionRecovery(),
            holder.agentCommandsAsking(),
            holder.gatewaySession()};
}

// What a readable overlay reads and changes of these.
ReadingOverlayServices readingOverlayServices(const TerminalPaneServices& services);

} // namespace pelicarte
