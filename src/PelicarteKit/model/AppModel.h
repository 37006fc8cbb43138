#pragma once

#include "PelicarteCore/model/LiveTitleKey.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/desktop/SessionNotificationTarget.h"
#include "PelicarteKit/model/AppModelDependencies.h"

#include "PelicarteCore/concurrency/BackgroundCancellation.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/model/Workspace.h"

#include <QDateTime>
#include <QObject>
#include <QSet>

#include <utility>

namespace pelicarte {

class AgentCommands;
class AgentCommandsAsking;
class AgentInstructionFiles;
class AgentInstructionFilesReading;
class AgentInstructionFilesAsking;
class BackgroundWork;
class CloudBackup;
class CloudBackupReading;
class CloudBackupAsking;
class CredentialGate;
class CredentialGateReading;
class CredentialGateAsking;
class Curation;
class CurationAsking;
class CurationReading;
class DefaultsStoreAsking;
class DefaultsStoreReading;
class DeviceKeyService;
class Diagnostics;
class DiagnosticsAsking;
class RemoteControlRequests;
class DetachedAssists;
class DetachedAssistsAsking;
class DetachedAssistsReading;
class DetachedConversations;
class DetachedConversationsAsking;
class DetachedConversationsReading;
class SteeringTriggers;
class SteeringTriggersAsking;
class SteeringTriggersReading;
class DoSomethingForMe;
class AgentDelivery;
class Favorites;
class FavoritesAsking;
class FavoritesReading;
class FavoriteReconnection;
class FavoriteReconnectionAsking;
class ListedSessionIndex;
class FocusRun;
class FocusRunAsking;
class GatewayClients;
class GatewaySessionAsking;
class SessionSignIn;
class SignInOpening;
class GatewaySessionReading;
class LiveDebugSupport;
class LiveDebugSupportAsking;
class PendingLiveDebugMutationReading;
class PerformanceSnapshots;
class Preferences;
class PreferencesAsking;
class PreferencesReading;
class ProfileAvatar;
class ProfileAvatarReading;
class ProfileAvatarAsking;
struct ReadingFetches;
class ReadingFetchesAsking;
class ReadingIdentity;
class ReadingIdentityAsking;
class ReadingViewRecords;
class ReadingViewRecordsReading;
class ReadingViewRecordsAsking;
class ReadingPaths;
class ReadingPathOpening;
class SamplingExtras;
class ServerConnections;
class ServerConnectionsAsking;
class ServerConnectionsReading;
class SessionRefreshing;
class SessionCreation;
class SessionCreationAsking;
class SessionCreationReading;
class SessionDiscovery;
class SessionDiscoveryAsking;
class SessionGroupChanges;
class SessionGroups;
class SessionGroupsReading;
class SessionLabels;
class SessionLabelsReading;
class SharedServerViewer;
class SessionRecovery;
class SessionRecoveryAsking;
class SessionRecoveryReading;
class SavedServers;
class SavedServersAsking;
class SavedServersReading;
class SessionDirectory;
class SessionDiscoveryReading;
class StaleSnapshots;
class StaleSnapshotsReading;
class SessionTitles;
class SessionTitlesAsking;
class SessionTitlesReading;
class SessionUpkeep;
class SessionUpkeepAsking;
class SessionNotifications;
class SessionNotificationsAsking;
class SessionWindows;
class SessionWindowsAsking;
class SessionWindowsReading;
class SettingsSync;
class AccountResume;
class AccountResumeAsking;
class AccountResumeReading;
class StatusSampling;
class StatusSamplingReading;
class Steering;
class SteeringAsking;
class SteeringReading;
class StorageNotices;
class StorageNoticesReading;
class TokenAccounts;
class TokenAccountsAsking;
class TokenAccountsReading;
class SessionViewing;
class SessionViewingAsking;
class SessionViewingReading;
class WorkspaceList;
class WorkspaceListAsking;
class WorkspaceListReading;
class ConnectionState;
template <typename T> class Published;

// The one application model: the state every window sees, on the GUI thread. Construction only
// wires it together and reads the preferences; bootstrap() fills it from the stores.
class AppModel : public QObject, public SessionNotificationTarget {
    Q_OBJECT

public:
    explicit AppModel(AppModelDependencies dependencies, QObject* parent = nullptr);
    ~AppModel() override;

    // Published state, one holder per feature; a view includes the headers of the features it
    // reads and observes their values.
    // The saved servers as the screens read and ask them; the service itself for the tests.
    const SavedServersReading& savedServers() const;
    SavedServersAsking& savedServersAsking();
    SavedServers& savedServersService() { return *m_savedServers; }
    const SessionDiscoveryReading& sessionDirectory() const;
    SessionDirectory& sessionDirectoryService() { return *m_sessionDirectory; }
    const StaleSnapshotsReading& staleSnapshots() const;
    StaleSnapshots& staleSnapshotsService() { return *m_staleSnapshots; }
    const WorkspaceListReading& workspaceList() const;
    WorkspaceListAsking& workspaceListAsking();
    WorkspaceList& workspaceListService() { return *m_workspaceList; }
    const FavoritesReading& favorites() const;
    FavoritesAsking& favoritesAsking();
    Favorites& favoritesService() { return *m_favorites; }
    // The groups as the screens and the other features read them; the service for the tests.
    const SessionGroupsReading& sessionGroups() const;
    const SessionGroups& sessionGroupsService() const { return *m_sessionGroups; }
    const SessionGroupChanges& sessionGroupChanges() const { return *m_sessionGroupChanges; }
    // The tags, prompts and places of dispatched prompts as the screens read and ask them; the
    // service itself for the tests.
    const CurationReading& curation() const;
    CurationAsking& curationAsking();
    Curation& curationService() { return *m_curation; }
    // The detached conversations as the screens read and ask them; the service for the tests.
    const DetachedConversationsReading& detachedConversations() const;
    DetachedConversationsAsking& detachedConversationsAsking();
    DetachedConversations& detachedConversationsService() { return *m_detachedConversations; }
    // The detached conversations' titles and verdicts as the screens read and ask them; the
    // service for the tests.
    const DetachedAssistsReading& detachedAssists() const;
    DetachedAssistsAsking& detachedAssistsAsking();
    DetachedAssists& detachedAssistsService() { return *m_detachedAssists; }
    // The waiting summaries as the screens read and ask them; the service itself for the tests.
    const SteeringTriggersReading& steeringTriggers() const;
    SteeringTriggersAsking& steeringTriggersAsking();
    SteeringTriggers& steeringTriggersService() { return *m_steeringTriggers; }
    // The servers' connections as the screens read and ask them; the service for the tests.
    const ServerConnectionsReading& serverConnections() const;
    ServerConnectionsAsking& serverConnectionsAsking();
    ServerConnections& serverConnectionsService() { return *m_serverConnections; }
    // What the sampler publishes, for the screens; the service itself for the tests that feed it.
    const StatusSamplingReading& statusSampling() const;
    StatusSampling& statusSamplingService() { return *m_statusSampling; }
    // The titles as the screens read and ask them; the service itself for the tests.
    const SessionTitlesReading& sessionTitles() const;
    SessionTitlesAsking& sessionTitlesAsking();
    SessionTitles& sessionTitlesService() { return *m_sessionTitles; }
    // The session windows as the screens read and ask them; the service itself for the root's
    // windows and the tests.
    const SessionWindowsReading& sessionWindows() const;
    SessionWindowsAsking& sessionWindowsAsking();
    SessionWindows& sessionWindowsService() { return *m_sessionWindows; }
    // The resumes on another account as the screens read and ask them; the service for the tests.
    const AccountResumeReading& accountResume() const;
    AccountResumeAsking& accountResumeAsking();
    AccountResume& accountResumeService() { return *m_accountResume; }
    DeviceKeyService& deviceKey() { return *m_deviceKey; }
    const DeviceKeyService& deviceKey() const { return *m_deviceKey; }
    const ProfileAvatarReading& profileAvatar() const;
    ProfileAvatarAsking& profileAvatarAsking();
    ProfileAvatar& profileAvatarService() { return *m_profileAvatar; }
    const CloudBackupReading& cloudBackup() const;
    CloudBackupAsking& cloudBackupAsking();
    CloudBackup& cloudBackupService() { return *m_cloudBackup; }
    const AgentInstructionFilesReading& agentInstructionFiles() const;
    AgentInstructionFilesAsking& agentInstructionFilesAsking();
    AgentInstructionFiles& agentInstructionFilesService() { return *m_agentInstructionFiles; }
    Diagnostics& diagnostics() { return *m_diagnostics; }
    DiagnosticsAsking& diagnosticsAsking();
    const Diagnostics& diagnostics() const { return *m_diagnostics; }
    const CredentialGateReading& credentialGate() const;
    CredentialGateAsking& credentialGateAsking();
    CredentialGate& credentialGateService() { return *m_credentialGate; }
    SettingsSync& settingsSync() { return *m_settingsSync; }
    const SettingsSync& settingsSync() const { return *m_settingsSync; }
    // Discovery as the screens ask it and its refresh of a server; the service for the tests.
    SessionDiscoveryAsking& sessionDiscoveryAsking();
    SessionRefreshing& sessionRefreshing();
    SessionDiscovery& sessionDiscoveryService() { return *m_sessionDiscovery; }
    BackgroundWork& backgroundWork() { return *m_backgroundWork; }
    PerformanceSnapshots& performanceSnapshots() { return *m_performanceSnapshots; }
    const PerformanceSnapshots& performanceSnapshots() const { return *m_performanceSnapshots; }
    // What went wrong with the stores, for the screens; the service itself for the tests that
    // feed it.
    const StorageNoticesReading& storageNotices() const;
    StorageNotices& storageNoticesService() { return *m_storageNotices; }
    SessionNotifications& sessionNotifications() { return *m_sessionNotifications; }
    const SessionNotifications& sessionNotifications() const { return *m_sessionNotifications; }
    // Steering and the preferences as the screens read and ask them; the services themselves
    // for the root and the tests.
    const SteeringReading& steering() const;
    SteeringAsking& steeringAsking();
    Steering& steeringService() { return *m_steering; }
    const PreferencesReading& preferences() const;
    PreferencesAsking& preferencesAsking();
    Preferences& preferencesService() { return *m_preferences; }
    SessionNotificationsAsking& sessionNotificationsAsking();
    // New sessions and duplicates as the screens read and ask them; the service for the tests.
    const SessionCreationReading& sessionCreation() const;
    SessionCreationAsking& sessionCreationAsking();
    SessionCreation& sessionCreationService() { return *m_sessionCreation; }
    SharedServerViewer& sharedServerViewer() { return *m_sharedServerViewer; }
    const SharedServerViewer& sharedServerViewer() const { return *m_sharedServerViewer; }
    const SessionLabelsReading& sessionLabels() const;
    // The recoveries as the screens read and ask them; the service for the tests.
    const SessionRecoveryReading& sessionRecovery() const;
    SessionRecoveryAsking& sessionRecoveryAsking();
    SessionRecovery& sessionRecoveryService() { return *m_sessionRecovery; }
    FavoriteReconnectionAsking& favoriteReconnection();
    // The agent accounts as the screens read and ask them; the service for the tests.
    const TokenAccountsReading& tokenAccounts() const;
    TokenAccountsAsking& tokenAccountsAsking();
    TokenAccounts& tokenAccountsService() { return *m_tokenAccounts; }
    RemoteControlRequests& remoteControl() { return *m_remoteControl; }
    const RemoteControlRequests& remoteControl() const { return *m_remoteControl; }
    // What the user looks at, as the screens read and ask it; the service itself for the tests.
    const SessionViewingReading& sessionViewing() const;
    SessionViewingAsking& sessionViewingAsking();
    SessionViewing& sessionViewingService() { return *m_sessionViewing; }
    DoSomethingForMe& doSomethingForMe() { return *m_doSomethingForMe; }
    const DoSomethingForMe& doSomethingForMe() const { return *m_doSomethingForMe; }
    AgentDelivery& agentDelivery() { return *m_agentDelivery; }
    const AgentDelivery& agentDelivery() const { return *m_agentDelivery; }
    AgentCommands& agentCommands() { return *m_agentCommands; }
    const AgentCommands& agentCommands() const { return *m_agentCommands; }
    AgentCommandsAsking& agentCommandsAsking();
    // The sessions' upkeep as the sidebar asks it; the service for the tests.
    SessionUpkeepAsking& sessionUpkeepAsking();
    SessionUpkeep& sessionUpkeepService() { return *m_sessionUpkeep; }
    // What the screens ask of the focus run; the service itself for the tests.
    FocusRunAsking& focusRun();
    FocusRun& focusRunService() { return *m_focusRun; }
    const ReadingViewRecordsReading& readingViewRecords() const;
    ReadingViewRecordsAsking& readingViewRecordsAsking();
    ReadingViewRecords& readingViewRecordsService() { return *m_readingViewRecords; }
    SamplingExtras& samplingExtras() { return *m_samplingExtras; }
    ReadingIdentity& readingIdentity() { return *m_readingIdentity; }
    const ReadingIdentity& readingIdentity() const { return *m_readingIdentity; }
    ReadingIdentityAsking& readingIdentityAsking();
    ReadingPaths& readingPaths() { return *m_readingPaths; }
    ReadingPathOpening& readingPathOpening();
    ReadingFetches& readingFetches() { return *m_readingFetches; }
    const ReadingFetches& readingFetches() const { return *m_readingFetches; }
    ReadingFetchesAsking& readingFetchesAsking();

    // The services the model holds for the whole run.
    OpenAIChatClienting& steeringChatClient() const { return *m_dependencies.steeringChatClient; }
    GatewayClients& gatewayClients() { return *m_gatewayClients; }
    LiveDebugSupport& liveDebugSupport() { return *m_liveDebugSupport; }
    const LiveDebugSupport& liveDebugSupport() const { return *m_liveDebugSupport; }
    const PendingLiveDebugMutationReading& liveDebugSupportReading() const;
    LiveDebugSupportAsking& liveDebugSupportAsking();

    // Fills the model from the stores, repairs what it finds and makes sure the device key
    // exists. Never throws; a second call repeats every step.
    QCoro::Task<void> bootstrap();

    const QDateTime& runStartedAt() const { return m_runStartedAt; }
    // Shared: a view that holds it may outlive the model.
    std::shared_ptr<const GatewaySessionReading> gatewaySession() const;
    const std::shared_ptr<GatewaySession>& gatewaySessionService() const {
        return m_dependencies.gatewaySession;
    }
    const GatewaySessionReading& gatewaySessionReading() const;
    GatewaySessionAsking& gatewaySessionAsking();
    SignInOpening& signInOpening();
    const std::shared_ptr<SecretStoring>& secretStore() const { return m_dependencies.secretStore; }
    const std::shared_ptr<KnownHostsStoring>& knownHosts() const {
        return m_dependencies.knownHosts;
    }
    // The user defaults that hold every preference without a store of its own, as the screens
    // read and write them.
    const DefaultsStoreReading& standardDefaults() const;
    DefaultsStoreAsking& standardDefaultsAsking() const;
    QCoro::Task<void> commandPollingSleep(quint64 nanoseconds,
                                          CancellationToken cancellation) const;

    // ---- Session-window requests ----

    // The notices' way to the session windows' own request.
    void requestOpenSessionWindow(const SessionWindowKey& key) override;

    // ---- Do Something For Me ----

    // The notice's reply goes to the assistant.
    void sendDoSomethingForMeReply(const QString& reply) override;

private:
    // Takes the dependencies with the defaults that need no model filled in.
    struct WithProcessDefaults {};
    AppModel(WithProcessDefaults, AppModelDependencies dependencies, QObject* parent);

    // First, so that every feature is built on the dependencies with their defaults filled in and
    // goes before them.
    AppModelDependencies m_dependencies;
    // Before the features, which take them.
    const QDateTime m_runStartedAt;
    const BackgroundCancellation m_backgroundCancellation;
    // The gateway's clients, which features take.
    const std::unique_ptr<GatewayClients> m_gatewayClients;
    // The features' state, built before the constructor's body so that it finds their values.
    // The storage notices first: the saved servers report to them.
    const std::unique_ptr<StorageNotices> m_storageNotices;
    const std::unique_ptr<SavedServers> m_savedServers;
    const std::unique_ptr<SessionDirectory> m_sessionDirectory;
    const std::unique_ptr<StaleSnapshots> m_staleSnapshots;
    const std::unique_ptr<WorkspaceList> m_workspaceList;
    const std::unique_ptr<ListedSessionIndex> m_listedSessionIndex;
    const std::unique_ptr<Curation> m_curation;
    const std::unique_ptr<ServerConnections> m_serverConnections;
    const std::unique_ptr<StatusSampling> m_statusSampling;
    const std::unique_ptr<Favorites> m_favorites;
    // After the favourites, which it takes.
    const std::unique_ptr<SessionTitles> m_sessionTitles;
    // Before the viewer, which reads whether all users' sessions show.
    const std::unique_ptr<Preferences> m_preferences;
    const std::unique_ptr<SharedServerViewer> m_sharedServerViewer;
    const std::unique_ptr<SessionGroups> m_sessionGroups;
    const std::unique_ptr<DeviceKeyService> m_deviceKey;
    // Built in the body, on the completed dependencies.
    std::unique_ptr<ProfileAvatar> m_profileAvatar;
    const std::unique_ptr<Steering> m_steering;
    // After the sampling and the steering, which it reads; nothing built before it takes it.
    const std::unique_ptr<SteeringTriggers> m_steeringTriggers;
    const std::unique_ptr<SessionLabels> m_sessionLabels;
    // After the labels, which it asks; nothing built before it takes it.
    const std::unique_ptr<SessionWindows> m_sessionWindows;
    // After the labels, which it reads.
    const std::unique_ptr<DetachedConversations> m_detachedConversations;
    const std::unique_ptr<ReadingViewRecords> m_readingViewRecords;
    const std::unique_ptr<SamplingExtras> m_samplingExtras;
    const std::unique_ptr<CloudBackup> m_cloudBackup;
    const std::unique_ptr<FocusRun> m_focusRun;
    const std::unique_ptr<AgentDelivery> m_agentDelivery;
    // After the sampling, which publishes its samples, and before the new sessions and the
    // recovery, whose listings it merges; nothing built before it takes it.
    const std::unique_ptr<SessionDiscovery> m_sessionDiscovery;
    // After the delivery, which it takes.
    const std::unique_ptr<SessionCreation> m_sessionCreation;
    // After the discovery, whose sweeps it follows, and the delivery, which it takes.
    const std::unique_ptr<SessionUpkeep> m_sessionUpkeep;
    // After the upkeep, whose organizer it asks.
    const std::unique_ptr<DetachedAssists> m_detachedAssists;
    // After every feature whose values the groups' views show.
    const std::unique_ptr<SessionGroupChanges> m_sessionGroupChanges;
    const std::unique_ptr<SessionRecovery> m_sessionRecovery;
    const std::unique_ptr<FavoriteReconnection> m_favoriteReconnection;
    const std::unique_ptr<SessionNotifications> m_sessionNotifications;
    // After the labels, recovery, notifications and delivery, which it takes; nothing built
    // before it takes it.
    const std::unique_ptr<AccountResume> m_accountResume;
    // Before the instruction files, which ask it.
    const std::unique_ptr<CredentialGate> m_credentialGate;
    const std::unique_ptr<AgentInstructionFiles> m_agentInstructionFiles;
    const std::unique_ptr<Diagnostics> m_diagnostics;
    const std::unique_ptr<SettingsSync> m_settingsSync;
    const std::unique_ptr<AgentCommands> m_agentCommands;
    const std::unique_ptr<PerformanceSnapshots> m_performanceSnapshots;
    // The viewing and the reading after the new sessions and the discovery, which they take;
    // nothing built before them takes them.
    const std::unique_ptr<SessionViewing> m_sessionViewing;
    const std::unique_ptr<RemoteControlRequests> m_remoteControl;
    const std::unique_ptr<ReadingIdentity> m_readingIdentity;
    const std::unique_ptr<ReadingPaths> m_readingPaths;
    const std::unique_ptr<ReadingFetches> m_readingFetches;
    // After the features they ask: the creation, the delivery, the notices and the discovery.
    const std::unique_ptr<TokenAccounts> m_tokenAccounts;
    const std::unique_ptr<DoSomethingForMe> m_doSomethingForMe;
    const std::unique_ptr<BackgroundWork> m_backgroundWork;

    // ---- Background work and observers ----
    void tearDownBackgroundWork();
    DiagnosticLog& log() const;
    const std::unique_ptr<SessionSignIn> m_sessionSignIn;
    const std::unique_ptr<LiveDebugSupport> m_liveDebugSupport;
};

} // namespace pelicarte
