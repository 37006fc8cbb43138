/*
 * Bundles what a pane reads and changes of the application's state, so that the pane depends on
 * narrow interfaces and not on the object that holds them all. terminalPaneServicesOf fills the
 * bundle from any holder with the accessors it names, and readingOverlayServices cuts it down for
 * an overlay. Reading types are held const, while Asking and Opening types are held mutable.
 * Copying the struct copies references and not services, so what they refer to has to outlive each
 * copy.
 */
#pragma once

#include "PelicarteKit/screens/pane/TerminalSessionServices.h"

#include <memory>

namespace pelicarte {

// Forward declarations are enough for reference members, a shared_ptr and a return type. A source
// file that calls into one of these includes that service's own header.
class CurationAsking;
class CurationReading;
class AgentCommandsAsking;
class CredentialGateAsking;
class AccountResumeAsking;
class FavoritesAsking;
class FavoritesReading;
class FocusRunAsking;
class GatewaySessionReading;
class PreferencesReading;
class ProfileAvatarReading;
struct ReadingOverlayServices;
class ReadingFetchesAsking;
class ReadingIdentityAsking;
class ReadingViewRecordsAsking;
class ReadingViewRecordsReading;
class ReadingPathOpening;
class SessionLabelsReading;
class SessionNotificationsAsking;
class ServerConnectionsReading;
class SessionCreationAsking;
class SessionCreationReading;
class SessionRecoveryAsking;
class SessionRecoveryReading;
class SessionViewingAsking;
class SessionWindowsAsking;
class SessionWindowsReading;
class SignInOpening;
class StatusSamplingReading;
class SteeringAsking;
class SteeringReading;
class SteeringTriggersAsking;
class SteeringTriggersReading;
class TokenAccountsAsking;
class TokenAccountsReading;
class WorkspaceListReading;
class SavedServersReading;
class SessionDiscoveryReading;

// What the pane, its toolbar, menus and banners read and change of the application's state; the
// session's own part goes on to its session model, and the views other features make on the pane
// read the rest.
struct TerminalPaneServices {
    // Held by value: the pane copies this part into the coroutines that start and refresh a
    // session.
    TerminalSessionServices session;
    // The reference members from here on are bound when the struct is made and cannot be rebound,
    // so a bundle can be copied but not assigned to.
    const SavedServersReading& savedServers;
    const SessionDiscoveryReading& directory;
    const WorkspaceListReading& workspaces;
    const SessionLabelsReading& labels;
    const StatusSamplingReading& sampling;
    const ServerConnectionsReading& connections;
    const FavoritesReading& favorites;
    FavoritesAsking& favoritesAsking;
    const SteeringReading& steering;
    SteeringAsking& steeringAsking;
    FocusRunAsking& focusRun;
    const CurationReading& curation;
    CurationAsking& curationAsking;
    const SessionWindowsReading& windows;
    SessionWindowsAsking& windowsAsking;
    const SessionCreationReading& creation;
    SessionCreationAsking& creationAsking;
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
    const TokenAccountsReading& tokenAccounts;
    TokenAccountsAsking& tokenAccountsAsking;
    AccountResumeAsking& accountResume;
    const SessionRecoveryReading& recovery;
    SessionRecoveryAsking& recoveryAsking;
    AgentCommandsAsking& agentCommands;
    // Shared ownership, unlike the references around it: a copy of the bundle keeps this object
    // alive, and the pointer can also be empty.
    std::shared_ptr<const GatewaySessionReading> gatewaySession;
    SignInOpening& signIn;
};

// The services out of the one holder of them all, the application model, which the pane does not
// otherwise know.
template <typename Holder> TerminalPaneServices terminalPaneServicesOf(Holder& holder) {
    // The entries are matched to members by position, so a new member needs its entry at the same
    // place in both lists: favoritesAsking, for example, is ninth in the struct and ninth here. As
    // a template this compiles against the holder only where it is used, so the header does not
    // need the holder's type.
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
            holder.sessionCreationAsking(),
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
            holder.tokenAccountsAsking(),
            holder.accountResumeAsking(),
            holder.sessionRecovery(),
            holder.sessionRecoveryAsking(),
            holder.agentCommandsAsking(),
            holder.gatewaySession(),
            holder.signInOpening()};
}

// What a readable overlay reads and changes of these.
ReadingOverlayServices readingOverlayServices(const TerminalPaneServices& services);

} // namespace pelicarte
