#pragma once

#include "PelicarteKit/events/SessionNotificationTarget.h"
#include "PelicarteKit/model/AppModelDependencies.h"
#include "PelicarteKit/model/AutoResumeInPlace.h"
#include "PelicarteKit/model/BackgroundClose.h"
#include "PelicarteKit/model/ConnectionStateAttempt.h"
#include "PelicarteKit/model/LiveTitleKey.h"
#include "PelicarteKit/model/OneClickRecoverOutcome.h"
#include "PelicarteKit/model/PseudoWorkspaceKind.h"
#include "PelicarteKit/model/QuickRecoveryTarget.h"
#include "PelicarteKit/model/ServerFreshness.h"
#include "PelicarteKit/model/SessionRef.h"
#include "PelicarteKit/model/SessionStateKey.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/diagnostics/ConnectionFailureCategory.h"
#include "PelicarteCore/model/CannedPrompt.h"
#include "PelicarteCore/model/ProviderSessionRef.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/model/SessionIdentity.h"
#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/model/SteeringPrompt.h"
#include "PelicarteCore/model/Tag.h"
#include "PelicarteCore/model/TerminalLauncher.h"
#include "PelicarteCore/model/TerminalTheme.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/model/Workspace.h"
#include "PelicarteCore/persistence/WorkspaceExportBundle.h"
#include "PelicarteCore/policy/AuthFailureCircuitBreakerPolicy.h"
#include "PelicarteCore/policy/DoSomethingForMeWatcher.h"
#include "PelicarteCore/policy/SessionConnectionInfo.h"
#include "PelicarteCore/presentation/ServerPresentationProjection.h"
#include "PelicarteCore/presentation/SessionWriteOwnershipRegistry.h"
#include "PelicarteCore/reading/ReadingViewContent.h"
#include "PelicarteCore/status/AwaitingState.h"
#include "PelicarteCore/status/SessionActivityNotifier.h"
#include "PelicarteCore/tmux/AgentProfile.h"
#include "PelicarteCore/tmux/DeputyDirectoryCard.h"
#include "PelicarteCore/tmux/DuplicateSession.h"
#include "PelicarteCore/tmux/KCRScriptParser.h"
#include "PelicarteCore/tmux/PaneTail.h"
#include "PelicarteCore/tmux/TmuxListParser.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QVariantMap>

#include <array>
#include <chrono>
#include <utility>

namespace dictation {
class CloudDictationSession;
}

namespace pelicarte {

template <typename T> class CrossThreadResult;
struct AccountState;
class AgentCommands;
class AgentInstructionFiles;
class CloudBackup;
class CredentialGate;
struct ConnectionLoops;
class Curation;
class Diagnostics;
class RemoteControlRequests;
class DetachedAssists;
class DetachedConversations;
struct DetachedSessions;
class SteeringTriggers;
class DoSomethingForMe;
class AgentDelivery;
class Favorites;
class ListedSessionIndex;
class FocusRun;
class GatewayClients;
class LiveDebugSupport;
class PerformanceSnapshots;
class Preferences;
class ProfileAvatar;
struct ReadingFetches;
class ReadingIdentity;
class ReadingOverlay;
class ReadingPaths;
struct SamplingExtras;
class SessionCreation;
class SessionLabels;
struct SidecarReads;
struct SessionDirectory;
struct SessionTitles;
class SessionUpkeep;
class SessionNotifications;
class SessionWindows;
class SettingsSync;
class AccountResume;
struct SlowerHalfReads;
class StatusSampling;
class Steering;
class StorageNotices;
class TokenAccounts;
class SessionViewing;
class WorkspaceList;
class ConnectionState;
struct SyncedWorkspace;
template <typename T> class Published;
class TmuxService;

// The one application model: the state every window sees, on the GUI thread. Construction only
// wires it together and reads the preferences; bootstrap() fills it from the stores. Published
// properties relay their announcements through aboutToChange().
class AppModel : public QObject, public SessionNotificationTarget {
    Q_OBJECT

public:
    static constexpr int restoredSessionTitlesCap = 2000;

    explicit AppModel(AppModelDependencies dependencies, QObject* parent = nullptr);
    ~AppModel() override;

    // Published state, one holder per feature; a view includes the headers of the features it
    // reads. Every value relays its announcements through aboutToChange().
    SessionDirectory& sessionDirectory() { return *m_sessionDirectory; }
    const SessionDirectory& sessionDirectory() const { return *m_sessionDirectory; }
    WorkspaceList& workspaceList() { return *m_workspaceList; }
    const WorkspaceList& workspaceList() const { return *m_workspaceList; }
    Favorites& favorites() { return *m_favorites; }
    const Favorites& favorites() const { return *m_favorites; }
    Curation& curation() { return *m_curation; }
    const Curation& curation() const { return *m_curation; }
    DetachedSessions& detachedSessions() { return *m_detachedSessions; }
    const DetachedSessions& detachedSessions() const { return *m_detachedSessions; }
    DetachedConversations& detachedConversations() { return *m_detachedConversations; }
    const DetachedConversations& detachedConversations() const { return *m_detachedConversations; }
    DetachedAssists& detachedAssists() { return *m_detachedAssists; }
    SteeringTriggers& steeringTriggers() { return *m_steeringTriggers; }
    const SteeringTriggers& steeringTriggers() const { return *m_steeringTriggers; }
    const DetachedAssists& detachedAssists() const { return *m_detachedAssists; }
    ConnectionLoops& connectionLoops() { return *m_connectionLoops; }
    const ConnectionLoops& connectionLoops() const { return *m_connectionLoops; }
    StatusSampling& statusSampling() { return *m_statusSampling; }
    const StatusSampling& statusSampling() const { return *m_statusSampling; }
    SessionTitles& sessionTitles() { return *m_sessionTitles; }
    const SessionTitles& sessionTitles() const { return *m_sessionTitles; }
    SessionWindows& sessionWindows() { return *m_sessionWindows; }
    const SessionWindows& sessionWindows() const { return *m_sessionWindows; }
    AccountResume& accountResume() { return *m_accountResume; }
    const AccountResume& accountResume() const { return *m_accountResume; }
    AccountState& account() { return *m_account; }
    const AccountState& account() const { return *m_account; }
    ProfileAvatar& profileAvatar() { return *m_profileAvatar; }
    const ProfileAvatar& profileAvatar() const { return *m_profileAvatar; }
    CloudBackup& cloudBackup() { return *m_cloudBackup; }
    const CloudBackup& cloudBackup() const { return *m_cloudBackup; }
    AgentInstructionFiles& agentInstructionFiles() { return *m_agentInstructionFiles; }
    const AgentInstructionFiles& agentInstructionFiles() const { return *m_agentInstructionFiles; }
    Diagnostics& diagnostics() { return *m_diagnostics; }
    const Diagnostics& diagnostics() const { return *m_diagnostics; }
    CredentialGate& credentialGate() { return *m_credentialGate; }
    const CredentialGate& credentialGate() const { return *m_credentialGate; }
    SettingsSync& settingsSync() { return *m_settingsSync; }
    const SettingsSync& settingsSync() const { return *m_settingsSync; }
    PerformanceSnapshots& performanceSnapshots() { return *m_performanceSnapshots; }
    const PerformanceSnapshots& performanceSnapshots() const { return *m_performanceSnapshots; }
    StorageNotices& storageNotices() { return *m_storageNotices; }
    const StorageNotices& storageNotices() const { return *m_storageNotices; }
    SessionNotifications& sessionNotifications() { return *m_sessionNotifications; }
    const SessionNotifications& sessionNotifications() const { return *m_sessionNotifications; }
    Steering& steering() { return *m_steering; }
    const Steering& steering() const { return *m_steering; }
    Preferences& preferences() { return *m_preferences; }
    const Preferences& preferences() const { return *m_preferences; }
    SessionCreation& sessionCreation() { return *m_sessionCreation; }
    SessionLabels& sessionLabels() { return *m_sessionLabels; }
    const SessionLabels& sessionLabels() const { return *m_sessionLabels; }
    const SessionCreation& sessionCreation() const { return *m_sessionCreation; }
    TokenAccounts& tokenAccounts() { return *m_tokenAccounts; }
    const TokenAccounts& tokenAccounts() const { return *m_tokenAccounts; }
    RemoteControlRequests& remoteControl() { return *m_remoteControl; }
    const RemoteControlRequests& remoteControl() const { return *m_remoteControl; }
    SessionViewing& sessionViewing() { return *m_sessionViewing; }
    DoSomethingForMe& doSomethingForMe() { return *m_doSomethingForMe; }
    const DoSomethingForMe& doSomethingForMe() const { return *m_doSomethingForMe; }
    AgentDelivery& agentDelivery() { return *m_agentDelivery; }
    const AgentDelivery& agentDelivery() const { return *m_agentDelivery; }
    AgentCommands& agentCommands() { return *m_agentCommands; }
    const AgentCommands& agentCommands() const { return *m_agentCommands; }
    const SessionViewing& sessionViewing() const { return *m_sessionViewing; }
    SessionUpkeep& sessionUpkeep() { return *m_sessionUpkeep; }
    const SessionUpkeep& sessionUpkeep() const { return *m_sessionUpkeep; }
    FocusRun& focusRun() { return *m_focusRun; }
    const FocusRun& focusRun() const { return *m_focusRun; }
    ReadingOverlay& readingOverlay() { return *m_readingOverlay; }
    const ReadingOverlay& readingOverlay() const { return *m_readingOverlay; }
    SamplingExtras& samplingExtras() { return *m_samplingExtras; }
    ReadingIdentity& readingIdentity() { return *m_readingIdentity; }
    const ReadingIdentity& readingIdentity() const { return *m_readingIdentity; }
    ReadingPaths& readingPaths() { return *m_readingPaths; }
    ReadingFetches& readingFetches() { return *m_readingFetches; }
    const ReadingFetches& readingFetches() const { return *m_readingFetches; }

    // The scrollback text last captured under exactly this key (socket as given); reads only.
    std::optional<QString> scrollbackText(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName) const;

    // The services the model holds for the whole run.
    OpenAIChatClienting& steeringChatClient() const { return *m_dependencies.steeringChatClient; }
    GatewayClients& gatewayClients() { return *m_gatewayClients; }
    LiveDebugSupport& liveDebugSupport() { return *m_liveDebugSupport; }
    const LiveDebugSupport& liveDebugSupport() const { return *m_liveDebugSupport; }

    // Fills the model from the stores, repairs what it finds and makes sure the device key
    // exists. Never throws; a second call repeats every step.
    QCoro::Task<void> bootstrap();

    const QDateTime& runStartedAt() const { return m_runStartedAt; }
    const QSet<QString>& sessionIdentitiesRestoringThisLaunch() const {
        return m_sessionIdentitiesRestoringThisLaunch;
    }
    const QHash<LiveTitleKey, QDateTime>& restoredSessionTitleSeenAt() const {
        return m_restoredSessionTitleSeenAt;
    }
    const std::shared_ptr<GatewaySession>& gatewaySession() const {
        return m_dependencies.gatewaySession;
    }
    const std::shared_ptr<KeychainStoring>& keychain() const { return m_dependencies.keychain; }
    const std::shared_ptr<KnownHostsStoring>& knownHosts() const {
        return m_dependencies.knownHosts;
    }
    // The user defaults that hold every preference without a store of its own.
    DefaultsStore& standardDefaults() const { return *m_dependencies.standardDefaults; }
    std::shared_ptr<SSHConnectionFactoryProviding> backgroundConnectionFactory() const;
    QCoro::Task<void> commandPollingSleep(quint64 nanoseconds,
                                          CancellationToken cancellation) const;

    // Hidden servers: written whole to the standard defaults on every real change, also when the
    // run is ephemeral.
    void setServerHidden(const QUuid& serverId, bool hidden);
    bool isServerHidden(const QUuid& serverId) const;

    // Sessions summed over every server, hidden ones included.
    qsizetype totalLiveSessionCount() const;
    // Clears the hint when it names this server and session.
    void dismissMissingLauncherHint(const QUuid& serverId, const QString& sessionName);

    // ---- Background loops, connection attempts, the auth breaker and recovery ----

    // Each starter replaces the loop of its kind; a pass runs at once, then the loop sleeps.
    void startStatusSampler(std::chrono::nanoseconds interval);
    void startDetachedRefreshLoop(std::chrono::nanoseconds interval);
    void startDeputyDirectoryRefreshLoop(std::chrono::nanoseconds interval);

    // Connection attempts: only the attempt begun last for a server changes what it shows.
    ConnectionStateAttempt beginConnectionStateAttempt(const QUuid& serverId,
                                                       SessionWriteSource source);
    bool finishConnectionStateAttempt(const ConnectionStateAttempt& attempt,
                                      const ConnectionState& state);
    bool cancelConnectionStateAttempt(const ConnectionStateAttempt& attempt);
    ServerPresentationProjection presentationProjection(const QUuid& serverId);
    // Whether an attempt may still write its data into the model.
    bool isCurrent(const SessionWriteLease& dataLease) const;

    // Rejected logins: three in a row pause a server's automatic reconnects.
    bool automaticRetriesPaused(const QUuid& serverId) const;
    void noteConnectOutcome(const QUuid& serverId,
                            std::optional<ConnectionFailureCategory> failureCategory);
    QCoro::Task<void> resumeAutomaticRetries(QUuid serverId);

    // Saved servers and pinned host keys.
    void addServer(Server server);
    void updateServer(const Server& server);
    bool revokeTrustedHostIdentity(const QString& host, int port);
    std::shared_ptr<SSHConnectionFactory> makeConnectionFactory() const;
    void saveServers();

    // After a wake every server not paused is refreshed, then sampled, one after another.
    QCoro::Task<void> refreshAllServersAfterWake();
    // When set, used by the wake refresh in place of refreshSessions / sampleSessionStatuses.
    std::function<QCoro::Task<void>(QUuid)> wakeRefreshSessionsOverride;
    std::function<QCoro::Task<void>(QUuid)> wakeSampleSessionStatusesOverride;

    // The work of other features that the loops, observers and recovery call; virtual, so tests
    // can count or hold each call. The detached ones hand over to the detached conversations.
    virtual QCoro::Task<void> refreshAllDetachedClaudeSessions();
    virtual QCoro::Task<void> refreshAllDeputyDirectories();
    // The snapshot loop's pass; it hands over to the performance snapshots.
    virtual QCoro::Task<void> takePerformanceSnapshot();
    virtual void rebuildDetachedClaudeSessions();
    virtual QCoro::Task<void> autoBackUpToCloud();

    // The steps of the settings sync that it hands back to the model; virtual, so tests can
    // count each call.
    virtual void scheduleAutoBackup();
    virtual void mergeSyncedWorkspaces(const QList<SyncedWorkspace>& workspaces);
    virtual void mergeTagsAdditively(const QList<Tag>& tags);
    virtual void mergeCannedPromptsAdditively(const QList<CannedPrompt>& prompts);
    virtual void mergeSteeringPromptsAdditively(const QList<SteeringPrompt>& prompts);

    // ---- Reading paths, profile and dictation ----


    // ---- Opening the paths a conversation mentions ----


    // ---- Workspace clean-up ----

    // Types "exit" into each session of the workspace whose pane never showed more than an empty
    // shell (once more when it is still there and still empty), at most 60 per run, then
    // refreshes the servers it typed into. A cancelled run refreshes nothing. Never throws.
    QCoro::Task<void> cleanUpContentlessSessions(QUuid workspaceId, AppModelTaskScope scope = {});

    // The credentials of a cloud stream, or none for on-device recognition.
    std::optional<dictation::CloudDictationSession> cloudDictationSession() const;

    // ---- Servers, workspaces and their items; session references, groups and visibility ----

    // Servers. Deleting one forgets what the model holds for it (not its workspace items, stars
    // or windows) and its two keychain accounts.
    void deleteServer(const QUuid& serverId);
    // The deputy cards of one server, over a connection of its own; never throws.
    QCoro::Task<void> refreshDeputyDirectory(QUuid serverId);
    void makeDefault(const QUuid& serverId);
    static QStringList expectedKeychainAccounts(const QUuid& serverId);

    // Session references of the favourites.
    QList<SessionRef> starredSessionRefs() const;
    QList<SessionRef> recentlyUsedSessionRefs() const;
    QList<SessionRef> recentlyUsedSessionRefsOrdered() const;
    QHash<QString, QDateTime> recentlyUsedHumanTurnById() const;
    QHash<QString, QDateTime> recentlyUsedLastUsedById() const;
    // One reference per endpoint, socket and session name; the first stays. Saved twins of one
    // endpoint collapse, sessions of the same name on distinct servers never do.
    static QList<SessionRef> dedupeBySocketAndName(const QList<SessionRef>& refs,
                                                   const Workspace::ServerKey& serverKey);
    // The same, keeping a copy with a live title, then the lowest server id.
    QList<SessionRef> stablyDeduped(const QList<SessionRef>& refs) const;
    static QList<SessionRef> orderedNeedingYou(const QList<SessionRef>& attentionNeeded,
                                               const QList<SessionRef>& rateLimited,
                                               const QList<SessionRef>& waitingForYou);

    // Computed groups, each in recent-activity order.
    QList<SessionRef> attentionNeededSessions() const;
    QList<SessionRef> rateLimitedSessions() const;
    QList<SessionRef> waitingForYouSessions() const;
    QList<SessionRef> inProgressSessions() const;
    QList<SessionRef> brokenConnectionSessions() const;
    QList<SessionRef> otherTerminalSessions() const;
    QList<SessionRef> deputySessions() const;
    QList<SessionRef> sessionsNeedingYou() const;
    QList<SessionRef> sessionRefs(PseudoWorkspaceKind group) const;
    QList<SessionRef> sessionRefsInWorkspace(const QUuid& workspaceId) const;
    QString otherTerminalLabel(const SessionRef& ref) const;
    QString deputyLabel(const SessionRef& ref) const;
    std::optional<QString> deputyDescription(const SessionRef& ref) const;
    std::optional<QString> deputySubtitle(const SessionRef& ref) const;
    bool sessionBelongsOnlyInOtherTerminals(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName) const;
    QList<WorkspaceItem> visibleWorkspaceItems(const Workspace& workspace) const;

    // ---- Recovering conversations into new sessions ----

    // Both start the conversation again in a new session on the default socket, file it and
    // give its name; none when the launcher is missing, the command unsafe, the session never
    // showed or the work failed (the reason is in the connection state). Throw only
    // CancellationError.
    QCoro::Task<std::optional<QString>> recoverClaudeSession(QUuid serverId, QString sessionId,
                                                             std::optional<QString> ownerUser,
                                                             std::optional<QUuid> fileInto,
                                                             AppModelTaskScope scope = {});
    QCoro::Task<std::optional<QString>> recoverAgentSession(QUuid serverId,
                                                            KCRScriptParser::Entry entry,
                                                            std::optional<QUuid> fileInto,
                                                            AppModelTaskScope scope = {});
    // Every resumable conversation of the server, most recently used first (no recency last,
    // then by title, then Claude Code, Codex, Gemini, Qwen). Empty for an unsaved server; throws
    // the Claude Code listing's error when no listing answered.
    QCoro::Task<QList<KCRScriptParser::Entry>>
    listRecoverableSessions(QUuid serverId, AppModelTaskScope scope = {});
    // The Claude Code conversations only, in the launcher's order.
    QCoro::Task<QList<KCRScriptParser::Entry>>
    listRecoverableClaudeSessions(QUuid serverId, AppModelTaskScope scope = {});
    static void sortRecoverableSessions(QList<KCRScriptParser::Entry>& entries);
    // "recover-" and the id's first 8 characters; numbered from 2 when the last listing has it.
    QString recoveredSessionName(const QUuid& serverId, const QString& conversationId) const;
    static bool isSessionUUID(const QString& text);

    // The profile the session is taken to run; Claude Code when nothing tells.
    AgentProfile agentProfile(const QUuid& serverId, const QString& sessionName,
                              const std::optional<QString>& socketName) const;

    // Marking a session done: the agent renames its session "done - <name>" and exits.
    enum class MarkDoneResult { markedDone, couldNotConfirm, failed, cancelled };
    QCoro::Task<MarkDoneResult> markSessionDone(QUuid serverId, QString sessionName,
                                                std::optional<QString> socketName,
                                                QString displayName, AppModelTaskScope scope = {});
    // The names between the probe's markers; none when a marker is missing or out of order.
    static std::optional<QSet<QString>> parseTmuxSessionNames(const QString& probeOutput);

    // One-click recovery of an ended session from what the model knows of its conversation.
    QuickRecoveryTarget quickRecoveryTarget(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName) const;
    QCoro::Task<OneClickRecoverOutcome> quickRecoverSession(QUuid serverId, QString sessionName,
                                                            std::optional<QString> socketName,
                                                            std::optional<QUuid> fileInto,
                                                            AppModelTaskScope scope = {});
    QCoro::Task<OneClickRecoverOutcome>
    quickRecoverClaudeSession(QUuid serverId, QString sessionName,
                              std::optional<QString> socketName, std::optional<QUuid> fileInto,
                              std::optional<ProviderSessionRef> providerRef,
                              AppModelTaskScope scope = {});
    struct OneClickRecoverHint {
        QString value;
        OneClickRecoverResult::Strategy strategy;
        bool operator==(const OneClickRecoverHint&) const = default;
    };
    std::optional<OneClickRecoverHint>
    oneClickRecoverHint(const QUuid& serverId, const QString& sessionName,
                        const std::optional<QString>& socketName) const;

    SessionConnectionInfo connectionInfo(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName,
                                         const QString& displayName) const;

    // Agent accounts: every account session lives on this socket.
    static constexpr const char* doSomethingForMeSocketName = "kc";

    // ---- Session discovery, status sweeps, session checks, titles, filing and pruning ----

    // Lists the server's sessions over one connection, publishes the roster while the refresh's
    // data lease holds, reads the owners and brings what hangs on the roster up to date. The
    // outcome shows in the connection state and the server's presentation; nothing is thrown.
    virtual QCoro::Task<void> refreshSessions(QUuid serverId, AppModelTaskScope scope = {});
    // One status-sampler tick for the server: a pane-tail sample every time, the roster and the
    // slower extras at most every 16 s. Never throws.
    virtual QCoro::Task<void> sampleSessionStatuses(QUuid serverId, AppModelTaskScope scope = {});
    // The listing, then the sessions of the current roster it missed that still have a state.
    QList<TmuxSession> mergeSessionList(const QUuid& serverId,
                                        const QList<TmuxSession>& fresh) const;
    // Pins the host key the server's last mismatch reported, then refreshes the server.
    QCoro::Task<void> trustNewHostIdentityAndReconnect(QUuid serverId);

    // Live while the server answers sweeps; stale after three misses in a row following a success.
    ServerFreshness serverFreshness(const QUuid& serverId) const;
    void updateStaleSnapshotSignal(const QUuid& serverId);
    // Servers whose sidecar titles were read at least once since launch.
    const QSet<QUuid>& sweptServerIds() const { return m_sweptServerIds; }

    // Asking a server whether one session still exists.
    enum class SessionAliveness { alive, gone, unknown };
    // True when the server said the session is gone; it is then forgotten and the server
    // re-listed. Every failure gives false.
    QCoro::Task<bool> pruneIfSessionGone(QUuid serverId, QString sessionName,
                                         std::optional<QString> socketName,
                                         AppModelTaskScope scope = {});
    QCoro::Task<SessionAliveness> sessionAliveness(QUuid serverId, QString sessionName,
                                                   std::optional<QString> socketName,
                                                   AppModelTaskScope scope = {});

    // Removes the session (canonical socket) from every workspace and its recent entries (socket
    // as given); its star stays.
    void forgetSessionEverywhere(const QUuid& serverId, const QString& sessionName,
                                 const std::optional<QString>& socketName);

    // Remembered titles, under the canonical socket; true when the remembered text changed.
    bool noteRestoredSessionTitle(const LiveTitleKey& key, const QString& title);
    // Saves the newest 2000 remembered titles; a failed save is dropped.
    void persistSessionTitles();
    // Records the name the server gives itself and scrubs titles that are only noise now.
    void rememberRemoteHostname(const QString& hostname, const QUuid& serverId);
    // The first non-empty cached title of the first workspace item of that session (exact socket).
    std::optional<QString> firstCachedTitle(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName) const;

    // The session's last classified state (exact socket).
    std::optional<AwaitingState> sessionStatus(const QUuid& serverId, const QString& sessionName,
                                               const std::optional<QString>& socketName) const;

    // Hands a sweep's rows to the status sampling; virtual, as below.
    virtual QCoro::Task<void> applyPaneTailsDetached(QList<PaneTail> tails, QUuid serverId,
                                                     std::optional<quint64> authorityEpoch);
    // The per-server work of other features that discovery and the sweep run; virtual, as above.
    virtual QCoro::Task<void> refreshLastHumanTurns(QUuid serverId, const TmuxService& service);
    virtual void evictOtherTerminalsFromCatchAll();
    virtual void refreshOtherTerminalDisplayIfChanged();
    virtual QCoro::Task<void> refreshDeputyDirectory(QUuid serverId, const TmuxService& service);
    virtual QCoro::Task<void> refreshAgentChildCounts(QUuid serverId, const TmuxService& service);
    virtual QCoro::Task<void> runSessionOrganizer(QUuid serverId);
    virtual QCoro::Task<void> reconcileDerivedSessionNames(QUuid serverId);

    // ---- Session windows, per-session read services, status sampling and publication ----

    // Cancels the sampler loop, if any; a sweep already running finishes its own work.
    void stopStatusSampler();
    bool statusSamplerRunning() const { return m_statusSamplerTask.has_value(); }

    // Live titles.
    void recordLiveSessionTitle(const QUuid& serverId, const QString& sessionName,
                                const std::optional<QString>& socketName, const QString& title);

    // Follow-ups of the publication: waiting summaries, steering and automatic resume.
    virtual void ensureWaitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                                              const std::optional<QString>& socketName,
                                              AwaitingState state);
    virtual void clearWaitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                                             const std::optional<QString>& socketName);
    virtual void evictWaitingDecisionState(const SessionStateKey& key);
    virtual void considerSteering(const SessionStateKey& key, std::optional<AwaitingState> state,
                                  const QString& scrollbackTail);

    // The follow-ups' way to the automatic resume; tests record it here.
    virtual void considerAutoResumeInPlace(const SessionStateKey& key, AutoResumeTrigger trigger);
    // The follow-ups' way to the notices; tests record them here.
    virtual void emitDoSomethingForMeUpdate(DoSomethingForMeWatcher::Event event,
                                            const SessionStateKey& key, const QString& rawTail);
    virtual void emitSessionActivityNotification(SessionActivityNotifier::Event event,
                                                 const SessionStateKey& key,
                                                 const QString& rawTail);
    virtual void emitServerRebootNotification(const QUuid& serverId, qsizetype droppedCount);
    virtual void removeDeliveredNotification(const QString& identifier);

    // ---- Viewing ----

    // The workspaces filing the session (socket compared canonically), in list order.
    QList<Workspace> workspaces(const QString& containingSessionNamed, const QUuid& on,
                                const std::optional<QString>& socketName) const;

    // ---- Session-window requests ----

    // The notices' way to the session windows' own request.
    void requestOpenSessionWindow(const SessionWindowKey& key) override;

    // ---- Do Something For Me ----

    // The notice's reply goes to the assistant.
    void sendDoSomethingForMeReply(const QString& reply) override;

Q_SIGNALS:
    // Emitted before any published property changes.
    void aboutToChange();

private:
    // The features' state, built before the constructor's body so that it finds their values.
    const std::unique_ptr<SessionDirectory> m_sessionDirectory;
    const std::unique_ptr<WorkspaceList> m_workspaceList;
    const std::unique_ptr<ListedSessionIndex> m_listedSessionIndex;
    const std::unique_ptr<Curation> m_curation;
    const std::unique_ptr<DetachedSessions> m_detachedSessions;
    const std::unique_ptr<SteeringTriggers> m_steeringTriggers;
    const std::unique_ptr<ConnectionLoops> m_connectionLoops;
    const std::unique_ptr<SessionTitles> m_sessionTitles;
    const std::unique_ptr<SessionWindows> m_sessionWindows;
    const std::unique_ptr<StatusSampling> m_statusSampling;
    const std::unique_ptr<Favorites> m_favorites;
    const std::unique_ptr<DetachedConversations> m_detachedConversations;
    const std::unique_ptr<DetachedAssists> m_detachedAssists;
    const std::unique_ptr<AccountResume> m_accountResume;
    const std::unique_ptr<AccountState> m_account;
    const std::unique_ptr<ProfileAvatar> m_profileAvatar;
    const std::unique_ptr<StorageNotices> m_storageNotices;
    const std::unique_ptr<Steering> m_steering;
    const std::unique_ptr<Preferences> m_preferences;
    const std::unique_ptr<SessionLabels> m_sessionLabels;
    const std::unique_ptr<TokenAccounts> m_tokenAccounts;
    const std::unique_ptr<RemoteControlRequests> m_remoteControl;
    const std::unique_ptr<DoSomethingForMe> m_doSomethingForMe;
    const std::unique_ptr<SessionUpkeep> m_sessionUpkeep;
    const std::unique_ptr<ReadingOverlay> m_readingOverlay;
    const std::unique_ptr<SamplingExtras> m_samplingExtras;
    const std::unique_ptr<SessionViewing> m_sessionViewing;
    const std::unique_ptr<ReadingIdentity> m_readingIdentity;
    const std::unique_ptr<ReadingPaths> m_readingPaths;
    const std::unique_ptr<ReadingFetches> m_readingFetches;
    const std::unique_ptr<CloudBackup> m_cloudBackup;
    const std::unique_ptr<FocusRun> m_focusRun;
    const std::unique_ptr<AgentDelivery> m_agentDelivery;
    // After the delivery, which it takes.
    const std::unique_ptr<SessionCreation> m_sessionCreation;
    const std::unique_ptr<SessionNotifications> m_sessionNotifications;
    const std::unique_ptr<AgentInstructionFiles> m_agentInstructionFiles;
    const std::unique_ptr<Diagnostics> m_diagnostics;
    const std::unique_ptr<CredentialGate> m_credentialGate;
    const std::unique_ptr<SettingsSync> m_settingsSync;
    const std::unique_ptr<AgentCommands> m_agentCommands;
    const std::unique_ptr<PerformanceSnapshots> m_performanceSnapshots;

    std::unique_ptr<StatusSampling> makeStatusSampling();
    // Built before the dependencies are kept: it takes its stores from those given.
    std::unique_ptr<Curation> makeCuration(const AppModelDependencies& dependencies);
    // Built before the dependencies are kept: it takes its stores from those given.
    std::unique_ptr<WorkspaceList> makeWorkspaceList(const AppModelDependencies& dependencies);
    // Built before the dependencies are kept: it takes its stores from those given.
    std::unique_ptr<Favorites> makeFavorites(const AppModelDependencies& dependencies);
    std::unique_ptr<DetachedConversations> makeDetachedConversations();
    // Built before the dependencies are kept: it takes its stores from those given.
    std::unique_ptr<SessionWindows> makeSessionWindows(const AppModelDependencies& dependencies);
    std::unique_ptr<RemoteControlRequests> makeRemoteControl();
    std::unique_ptr<LiveDebugSupport> makeLiveDebugSupport();
    std::unique_ptr<FocusRun> makeFocusRun();
    std::unique_ptr<ReadingIdentity> makeReadingIdentity();
    std::unique_ptr<CloudBackup> makeCloudBackup(const AppModelDependencies& dependencies);
    // Built before the dependencies are kept: it takes its stores from those given.
    std::unique_ptr<SettingsSync> makeSettingsSync(const AppModelDependencies& dependencies);
    std::unique_ptr<DetachedAssists> makeDetachedAssists(const AppModelDependencies& dependencies);
    std::unique_ptr<TokenAccounts> makeTokenAccounts();
    std::unique_ptr<AccountResume> makeAccountResume();
    bool signedInWithUsableKey() const;
    std::unique_ptr<DoSomethingForMe> makeDoSomethingForMe();
    std::unique_ptr<AgentDelivery> makeAgentDelivery();
    std::unique_ptr<AgentCommands> makeAgentCommands(const AppModelDependencies& dependencies);
    // Built before the dependencies are kept: it takes its stores from those given.
    std::unique_ptr<Steering> makeSteering(const AppModelDependencies& dependencies);
    // Built before the dependencies are kept: it takes the sign-in from those given.
    std::unique_ptr<SteeringTriggers>
    makeSteeringTriggers(const AppModelDependencies& dependencies);
    std::unique_ptr<SessionNotifications>
    makeSessionNotifications(const AppModelDependencies& dependencies);
    std::unique_ptr<AgentInstructionFiles> makeAgentInstructionFiles();
    std::unique_ptr<PerformanceSnapshots> makePerformanceSnapshots();
    std::unique_ptr<SessionLabels> makeSessionLabels();
    std::unique_ptr<SessionViewing> makeSessionViewing();
    // The Boolean preferences of the standard defaults read first, in their reading order.
    std::array<std::pair<Published<bool>*, const char*>, 10> standardSwitches();
    void installPreferenceObservers();
    void readPreferences();

    void loadServers();
    void restoreActiveWorkspace();
    void loadOptionalLists();
    void loadCannedPrompts();
    void ensureDeviceKey();

    AppModelDependencies m_dependencies;
    std::unique_ptr<GatewayClients> m_gatewayClients;
    QDateTime m_runStartedAt;
    QSet<QString> m_sessionIdentitiesRestoringThisLaunch;
    QHash<LiveTitleKey, QDateTime> m_restoredSessionTitleSeenAt;

    // ---- Background loops, connection attempts, the auth breaker and recovery ----
    void startIntervalLoop(std::optional<TaskHandle>& slot, std::chrono::nanoseconds interval,
                           QCoro::Task<void> (AppModel::*pass)());
    void tearDownBackgroundWork();
    // The cancellation of work the model leaves running on its own: cancelled when the model goes
    // or when the task's own stop (the end of the process) comes.
    CancellationToken backgroundCancellation(const CancellationToken& stop) const;
    // Cancelled when the model goes.
    CancellationToken m_lifetime;
    void publishPresentation(const ServerPresentationProjection& projection);
    void bindServerLifetime(const QUuid& serverId);
    QString serverName(const QUuid& serverId) const;
    DiagnosticLog& log() const;
    void installObservers();
    void applySteeringKeyAvailability(const std::optional<QString>& apiKey, bool expired);
    void installConnectivityRecoveryTriggers();
    void signalConnectivityRecovery();
    void installWakeFromSleepRefresh();
    QCoro::Task<void> refreshAllServersAfterWake(CancellationToken cancellation);
    // Runs action after the debounce interval with no other call in between.
    void debounce(std::optional<TaskHandle>& slot, std::chrono::nanoseconds interval,
                  void (AppModel::*action)());

    std::optional<TaskHandle> m_statusSamplerTask;
    std::optional<TaskHandle> m_detachedRefreshTask;
    std::optional<TaskHandle> m_deputyDirectoryRefreshTask;
    SessionWriteOwnershipRegistry m_presentationRegistry;
    const AuthFailureCircuitBreakerPolicy m_authFailureBreakerPolicy{3};
    QHash<QUuid, int> m_consecutiveAuthFailuresByServer;
    std::optional<QDateTime> m_lastRecoveryTickAt;
    std::optional<bool> m_lastNetworkPathWasSatisfied;
    QList<QMetaObject::Connection> m_connectivityRecoveryObservers;
    QMetaObject::Connection m_wakeRefreshObserver;
    QMetaObject::Connection m_liveDebugTerminateObserver;
    std::optional<std::optional<QString>> m_lastAvatarApiKey;
    std::optional<TaskHandle> m_detachedRosterDebounce;
    const std::unique_ptr<LiveDebugSupport> m_liveDebugSupport;

    // ---- Servers, workspaces and their items; session references, groups and visibility ----
    const Server* savedServer(const QUuid& serverId) const;
    // The first listed session of the server with this name and exactly this socket.
    const TmuxSession* listedSession(const QUuid& serverId, const QString& sessionName,
                                     const std::optional<QString>& socketName) const;
    std::optional<QDateTime> sessionCreatedAt(const QUuid& serverId, const QString& sessionName,
                                              const std::optional<QString>& socketName) const;
    bool shownInGroups(const QUuid& serverId, const QString& sessionName) const;
    template <typename Addressable>
    QList<SessionRef> sessionRefsFrom(const QList<Addressable>& values) const;
    QList<SessionRef> orderedByRecentActivity(const QList<SessionRef>& refs) const;
    QList<SessionRef> sampledGroup(bool (*keep)(AwaitingState, bool rateLimited)) const;
    bool hasListedTitle(const TmuxSession& session, const QUuid& serverId) const;
    std::optional<DeputyDirectoryCard> deputyDirectoryCard(const QString& slug,
                                                           const QUuid& serverId) const;
    QList<SessionRef> stablyDedupedDeputies(const QList<SessionRef>& refs) const;

    // ---- Agent text ----
    // ---- Session upkeep ----
    std::unique_ptr<SessionUpkeep> makeSessionUpkeep(const AppModelDependencies& dependencies);

    // ---- Session discovery, status sweeps, session checks, titles, filing and pruning ----
    QCoro::Task<void> refreshSessionsOn(const Server& server, const ConnectionStateAttempt& attempt,
                                        AppModelTaskScope scope);
    QCoro::Task<void> sweep(const Server& server, AppModelTaskScope scope);
    bool slowerHalfDue(const QUuid& serverId, const QDateTime& now) const;
    QCoro::Task<void> sweepSlowerHalf(const Server& server, const TmuxService& service,
                                      SlowerHalfReads reads, AppModelTaskScope scope);
    void noteSweepFailure(const Server& server, const std::exception_ptr& error,
                          bool fromConnection);
    // The connection of one operation: opened through the background factory; when the
    // operation ends, however it ends, its close is started and never awaited. Cancelling ends
    // the wait at once with CancellationError; a connection that opens later is closed.
    QCoro::Task<std::shared_ptr<SSHConnection>> connectTo(const Server& server,
                                                          CancellationToken cancellation = {});
    using BackgroundClose = pelicarte::BackgroundClose;
    // The connect of connectTo, to whichever of it and the cancellation comes first.
    static QCoro::Task<void>
    deliverConnection(std::shared_ptr<CrossThreadResult<std::shared_ptr<SSHConnection>>> outcome,
                      std::shared_ptr<SSHConnectionFactoryProviding> factory, Server server);
    static bool isCancellation(const std::exception_ptr& error);
    // The transport's raw message, else the error's full text.
    static QString rawMessageOf(const std::exception_ptr& error);
    static ConnectionDiagnostic diagnosticOf(const std::exception_ptr& error);
    // The conversation ids that the server's live sessions run, lower-cased.
    QSet<QString> openConversationIds(const QUuid& serverId) const;
    void failRefresh(const Server& server, const ConnectionStateAttempt& attempt,
                     const std::exception_ptr& error);
    // Applies change to every item of the server and dates the workspaces it changed; true when
    // any changed. Nothing is saved.
    bool changeItemsOf(const QUuid& serverId, const std::function<bool(WorkspaceItem&)>& change);
    void rememberReportedHostKey(const QUuid& serverId, const std::exception_ptr& error);
    QCoro::Task<bool> checkAndPruneSession(const Server& server, QString sessionName,
                                           std::optional<QString> socketName,
                                           AppModelTaskScope scope);

    std::unique_ptr<SessionCreation> makeSessionCreation();
    // The server's fresh listing merged with what it showed.
    void publishMergedListing(const QUuid& serverId, const QList<TmuxSession>& fresh);
    // A recovery's new session on the default socket: launcher check, start, presence poll and
    // listing; filed when it showed. The connection's tmux service follows for the caller.
    struct RecoveryStart {
        QString site;
        QString launcherCheck;
        std::function<std::optional<QString>(const QString& launcherPath)> startCommand;
    };
    // "bash -lc 'command -v <launcher>' 2>/dev/null || true": the path, or nothing.
    static QString recoveryLauncherCheck(const QString& launcher);
    enum class RecoveredSessionStart { launcherMissing, notShown, shown };
    QCoro::Task<RecoveredSessionStart>
    startRecoveredSession(const Server& server, const ConnectionStateAttempt& attempt, QString name,
                          RecoveryStart start, std::optional<QUuid> fileInto,
                          std::function<QCoro::Task<void>(const TmuxService&)> afterFiling,
                          AppModelTaskScope scope);
    // ---- The reading state ----
    std::unique_ptr<ReadingFetches> makeReadingFetches();

    std::optional<QString> resolvedClaudeOwnerUser(const QUuid& serverId,
                                                   const QString& sessionName,
                                                   const std::optional<QString>& socketName,
                                                   const LiveTitleKey& exactKey) const;
    QCoro::Task<OneClickRecoverOutcome>
    quickRecoverClaudeSessionOn(Server server, QString sessionName,
                                std::optional<QString> socketName, std::optional<QUuid> fileInto,
                                ProviderSessionRef ref, AppModelTaskScope scope);
    void persistConversationId(const QString& conversationId, const QUuid& serverId,
                               const QString& sessionName, const std::optional<QString>& socketName,
                               const std::optional<QString>& ownerUser);

    QHash<QUuid, QDateTime> m_samplerTickInFlightSince;
    QHash<QUuid, qint64> m_consecutiveSweepFailures;
    QSet<QUuid> m_loggedStaleOutage;
    QHash<QUuid, QDateTime> m_lastSidecarTitleRefreshAt;
    // The key a host-key mismatch of each server reported: what trusting the new identity pins.
    QHash<QUuid, QString> m_reportedHostKeys;

protected:
    // Run by the model itself after a listing; reachable by subclasses for their checks.
    // Sessions of a socket that failed to answer count as listed.
    void pruneStaleWorkspaceItems(const QUuid& serverId, const QList<TmuxSession>& liveSessions,
                                  const QList<std::optional<QString>>& unansweredSockets = {});
    void backfillCachedTitles(const QUuid& serverId);
    void scrubCachedTitleNoise(const QUuid& serverId);
    QCoro::Task<void> refreshRemoteHostname(QUuid serverId, const TmuxService& service,
                                            CancellationToken cancellation);
    QCoro::Task<void> applySidecarTitles(QUuid serverId, const TmuxService& service,
                                         CancellationToken cancellation);
    void applySidecarReads(const QUuid& serverId, const SidecarReads& reads);
    void ingestAgentSessionIds(const QList<TmuxListParser::AgentSessionId>& records,
                               const QUuid& serverId);
    // The sidecar pass over what the agents publish beside their sessions, with its saves.
    void applySidecarRecords(const QUuid& serverId,
                             const QList<TmuxListParser::SidecarTitle>& records);

protected:
    // Written by the deputy-directory refresh.
    QSet<QUuid> m_deputyDirectoryRefreshAttemptedServerIds;
    // Servers whose session metadata sweep completed at least once.
    QSet<QUuid> m_sweptServerIds;
};

} // namespace pelicarte
