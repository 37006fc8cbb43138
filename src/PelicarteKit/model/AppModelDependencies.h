#pragma once

#include "PelicarteKit/desktop/SystemNotification.h"
#include "PelicarteKit/servers/BackgroundConnectionFactoryMaking.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/dispatch/OpenAIChatClienting.h"
#include "PelicarteCore/persistence/CannedPromptsStore.h"
#include "PelicarteCore/persistence/DispatchDestinationsStore.h"
#include "PelicarteCore/persistence/FrontmostWindowStoring.h"
#include "PelicarteCore/persistence/KnownHostsStoring.h"
#include "PelicarteCore/persistence/OpenSessionWindowsStore.h"
#include "PelicarteCore/persistence/ProvisionalTitlesStore.h"
#include "PelicarteCore/persistence/RecentlyUsedStore.h"
#include "PelicarteCore/persistence/SecretStoring.h"
#include "PelicarteCore/persistence/ServerStoring.h"
#include "PelicarteCore/persistence/SessionTagsStore.h"
#include "PelicarteCore/persistence/SessionTitleStore.h"
#include "PelicarteCore/persistence/StarredSessionsStore.h"
#include "PelicarteCore/persistence/SteeringConfigStore.h"
#include "PelicarteCore/persistence/SteeringPromptStore.h"
#include "PelicarteCore/persistence/TagStore.h"
#include "PelicarteCore/persistence/WorkspaceStoring.h"
#include "PelicarteCore/ssh/DeviceKeyFileOpening.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/ssh/SharedSSHConnections.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace pelicarte {

class DefaultsStore;
class Clock;
class DetachedTranscriptReading;
class DiagnosticLog;
class DuplicateSessionRunning;
class FileLaunching;
class GatewaySession;
class IdentityServiceConnecting;
class LiveDebugSessionMaking;
class MemoryFootprintReading;
class OwnerAuthorizing;
class ParentLinksReading;
class ProblemReportUploading;
class RecoveryTriggerSources;
class SettingsSyncFetching;
class SignInPresenting;
class Sleeping;
class WaitingSummaryAsking;

// Everything the application model is built from. The server and workspace stores, the secret
// store, the known hosts and the signed-in state are required; an absent optional store stays
// absent. Absent defaults stores and seams get the process's own: the standard defaults domain for
// all three stores, the SSH connection factory, a timer sleep, the device key's file in the product
// folder, the clock, the shared diagnostic log and the desktop's recovery events.
struct AppModelDependencies {
    // Out of line: the many shared_ptr members would otherwise make every file
    // that copies or builds one generate these again.
    AppModelDependencies();
    AppModelDependencies(const AppModelDependencies&);
    AppModelDependencies(AppModelDependencies&&) noexcept;
    AppModelDependencies& operator=(const AppModelDependencies&);
    AppModelDependencies& operator=(AppModelDependencies&&) noexcept;
    ~AppModelDependencies();

    std::shared_ptr<ServerStoring> serverStore;
    std::shared_ptr<WorkspaceStoring> workspaceStore;
    std::shared_ptr<SecretStoring> secretStore;
    std::shared_ptr<KnownHostsStoring> knownHosts;
    std::shared_ptr<RecentlyUsedStoring> recentlyUsedStore;
    std::shared_ptr<StarredSessionsStoring> starredSessionsStore;
    std::shared_ptr<DispatchDestinationsStoring> dispatchDestinationsStore;
    std::shared_ptr<OpenSessionWindowsStoring> openSessionWindowsStore;
    std::shared_ptr<FrontmostWindowStoring> frontmostWindowStore;
    std::shared_ptr<TagStoring> tagStore;
    std::shared_ptr<SessionTagsStoring> sessionTagsStore;
    std::shared_ptr<CannedPromptsStoring> cannedPromptsStore;
    std::shared_ptr<ProvisionalTitlesStoring> provisionalTitlesStore;
    std::shared_ptr<SessionTitleStoring> sessionTitleStore;
    std::shared_ptr<SteeringPromptStoring> steeringPromptStore;
    std::shared_ptr<SteeringConfigStoring> steeringConfigStore;
    // The signed-in state, shared with the sign-in window.
    std::shared_ptr<GatewaySession> gatewaySession;
    // True when the shell fell back to the in-memory stores: the run leaves no trace.
    bool storageIsEphemeral = false;
    // Where the terminal theme and its per-terminal overrides live.
    std::shared_ptr<DefaultsStore> themeDefaults;
    // Where hideContentWhileWorking and the active workspace live.
    std::shared_ptr<DefaultsStore> preferenceDefaults;
    // Every other preference.
    std::shared_ptr<DefaultsStore> standardDefaults;
    std::shared_ptr<BackgroundConnectionFactoryMaking> backgroundConnectionFactoryProvider;
    // How long a server's connection stays open once its last operation ended; zero closes it
    // with that operation.
    std::chrono::milliseconds connectionQuietSpell = SharedSSHConnections::standardQuietSpell;
    // The pause between two polls of a remote command.
    std::shared_ptr<Sleeping> commandPollingSleep;
    // Opens the device key's file copy; may throw.
    std::shared_ptr<const DeviceKeyFileOpening> deviceKeyFileStore;
    std::shared_ptr<const Clock> clock;
    // The background loops and their recovery: the diagnostic log, the loops' sleep, the
    // platform events of connectivity recovery and the settings backup (none: no launch sync).
    DiagnosticLog* diagnosticLog = nullptr;
    std::shared_ptr<Sleeping> loopSleep;
    // The process's memory footprint in bytes for the watermark sampling; the real one when unset.
    std::shared_ptr<const MemoryFootprintReading> memoryFootprint;
    std::shared_ptr<RecoveryTriggerSources> recoveryTriggers;
    std::shared_ptr<SettingsSyncFetching> settingsSyncClient;
    // The maker's services the model holds. None: a steering client of the configured AI gateway,
    // and a live-debug session that never starts.
    std::shared_ptr<OpenAIChatClienting> steeringChatClient;
    std::shared_ptr<LiveDebugSessionMaking> liveDebugSessionFactory;
    // Delivers problem reports; none: sending one fails.
    std::shared_ptr<ProblemReportUploading> problemReportUpload;
    // The owner's confirmation with the reason shown (none: the owner's password), the
    // identity service of the profile calls (none: the configured one) and the sign-in window
    // (none: the shared one).
    std::shared_ptr<OwnerAuthorizing> ownerAuthorization;
    // The process's effective user id (none: geteuid()). A process running as root can read
    // every stored secret anyway, so the stored-credential gate does not ask it.
    std::optional<uid_t> effectiveUserId;
    std::shared_ptr<IdentityServiceConnecting> identityService;
    // Reads the detached conversations' parent links in place of the server; none: the server.
    std::shared_ptr<ParentLinksReading> detachedParentLinksReader;
    // How a local file a conversation mentions is handed over, once it may be opened; none: the
    // desktop's opener.
    std::shared_ptr<FileLaunching> readingPathLaunch;
    // Reads the detached conversations' transcripts; none: over the server's shared connection.
    std::shared_ptr<DetachedTranscriptReading> detachedTranscriptReader;
    // Runs a duplicate's script; none: over the server's shared connection.
    std::shared_ptr<DuplicateSessionRunning> duplicateSessionRunner;
    // The sign-in window's controller when none.
    SignInPresenting* signIn = nullptr;
    // The desktop's notifications; none: the process has no notification service and nothing
    // is posted.
    std::shared_ptr<SystemNotificationPosting> notifications;
    // Takes the asks for waiting summaries; none: the steering triggers' own request.
    std::shared_ptr<WaitingSummaryAsking> waitingSummaryAsker;
};

} // namespace pelicarte
