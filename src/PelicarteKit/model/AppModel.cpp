#include "PelicarteKit/model/AppModel.h"

#include "PelicarteCore/model/SystemClock.h"
#include "PelicarteKit/account/ConfiguredIdentityService.h"
#include "PelicarteKit/account/CredentialGate.h"
#include "PelicarteKit/account/DeviceKeyService.h"
#include "PelicarteKit/account/GatewayClients.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/LoginWindow.h"
#include "PelicarteKit/account/LoginWindowController.h"
#include "PelicarteKit/account/OwnerCheckAuthorization.h"
#include "PelicarteKit/account/ProfileAvatar.h"
#include "PelicarteKit/account/SessionSignIn.h"
#include "PelicarteKit/account/SettingsSyncClient.h"
#include "PelicarteKit/agents/AgentCommands.h"
#include "PelicarteKit/agents/DoSomethingForMe.h"
#include "PelicarteKit/agents/TokenAccounts.h"
#include "PelicarteKit/background/BackgroundWork.h"
#include "PelicarteKit/backup/CloudBackup.h"
#include "PelicarteKit/backup/SettingsSync.h"
#include "PelicarteKit/creation/RemoteDuplicate.h"
#include "PelicarteKit/creation/SessionCreation.h"
#include "PelicarteKit/curation/CuratedLists.h"
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/delivery/AgentDelivery.h"
#include "PelicarteKit/desktop/DesktopFileLaunch.h"
#include "PelicarteKit/desktop/RecoveryTriggerSources.h"
#include "PelicarteKit/detached/DetachedAssists.h"
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/detached/ServerParentLinks.h"
#include "PelicarteKit/detached/ServerTranscripts.h"
#include "PelicarteKit/diagnostics/Diagnostics.h"
#include "PelicarteKit/discovery/ListedSessionIndex.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/StaleSnapshots.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/events/SystemSleep.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/focus/FocusRun.h"
#include "PelicarteKit/instructions/AgentInstructionFiles.h"
#include "PelicarteKit/livedebug/LiveDebugSessioning.h"
#include "PelicarteKit/livedebug/LiveDebugSupport.h"
#include "PelicarteKit/notifications/SessionNotifications.h"
#include "PelicarteKit/performancehistory/PerformanceSnapshots.h"
#include "PelicarteKit/preferences/DefaultsBinding.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/reading/ReadingFetches.h"
#include "PelicarteKit/reading/ReadingIdentity.h"
#include "PelicarteKit/reading/ReadingPathOpener.h"
#include "PelicarteKit/reading/ReadingPaths.h"
#include "PelicarteKit/reading/ReadingViewRecords.h"
#include "PelicarteKit/recovery/FavoriteReconnection.h"
#include "PelicarteKit/recovery/SessionRecovery.h"
#include "PelicarteKit/remoterequests/RemoteControlRequests.h"
#include "PelicarteKit/resume/AccountResume.h"
#include "PelicarteKit/sampling/SamplingExtras.h"
#include "PelicarteKit/sampling/SessionFreshnessCadence.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/ConnectionErrors.h"
#include "PelicarteKit/servers/SSHConnectionFactories.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/servers/SharedServerViewer.h"
#include "PelicarteKit/sessiongroups/SessionGroupChanges.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"
#include "PelicarteKit/sessionrows/SessionLabels.h"
#include "PelicarteKit/steering/GatewayWaitingSummaryRequests.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/steering/SteeringTriggers.h"
#include "PelicarteKit/storage/StorageNotices.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/upkeep/SessionUpkeep.h"
#include "PelicarteKit/viewing/SessionViewing.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/ProcessMemoryFootprint.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/ssh/DeviceKeyFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <chrono>
#include <unistd.h>

namespace pelicarte {

namespace {

// The defaults domains the preferences live in.
Preferences::Stores preferenceStores(const AppModelDependencies& d) {
    return {.standard = d.standardDefaults,
            .theme = d.themeDefaults,
            .preference = d.preferenceDefaults};
}

// The stand-in for a live-debug session a build does not configure.
class InactiveLiveDebugSession final : public LiveDebugSessioning {
public:
    void start(QString) override {}
    void stop() override {}
    void sendMutationOutcome(const LiveDebugMutationOutcome&) override {}
    QString sessionId() const override { return {}; }
};

class InactiveLiveDebugSessions final : public LiveDebugSessionMaking {
public:
    std::unique_ptr<LiveDebugSessioning> makeSession(LiveDebugSessionCallbacks) override {
        return std::make_unique<InactiveLiveDebugSession>();
    }
};

// The defaults that need no model, filled before the features that take them are built.
AppModelDependencies withProcessDefaults(AppModelDependencies d) {
    if (!d.standardDefaults)
        d.standardDefaults = DefaultsStore::standard();
    // The theme and preference domains are the process's own unless a model is given its own.
    if (!d.themeDefaults)
        d.themeDefaults = d.standardDefaults;
    if (!d.preferenceDefaults)
        d.preferenceDefaults = d.standardDefaults;
    if (!d.memoryFootprint)
        d.memoryFootprint = std::make_shared<ProcessMemoryFootprint>();
    if (!d.deviceKeyFileStore)
        d.deviceKeyFileStore = std::make_shared<DeviceKeyFolder>();
    if (!d.backgroundConnectionFactoryProvider)
        d.backgroundConnectionFactoryProvider =
            std::make_shared<SSHConnectionFactories>(d.deviceKeyFileStore);
    if (!d.detachedParentLinksReader)
        d.detachedParentLinksReader = std::make_shared<ServerParentLinks>();
    if (!d.readingPathLaunch)
        d.readingPathLaunch = std::make_shared<DesktopFileLaunch>();
    if (!d.diagnosticLog)
        d.diagnosticLog = &DiagnosticLog::shared();
    if (!d.clock)
        d.clock = std::make_shared<SystemClock>();
    if (!d.commandPollingSleep)
        d.commandPollingSleep = std::make_shared<SystemSleep>();
    if (!d.loopSleep)
        d.loopSleep = std::make_shared<SystemSleep>();
    if (!d.recoveryTriggers)
        d.recoveryTriggers = RecoveryTriggerSources::system();
    if (!d.liveDebugSessionFactory)
        d.liveDebugSessionFactory = std::make_shared<InactiveLiveDebugSessions>();
    if (!d.ownerAuthorization)
        d.ownerAuthorization = std::make_shared<OwnerCheckAuthorization>();
    if (!d.effectiveUserId)
        d.effectiveUserId = geteuid();
    if (!d.signIn)
        d.signIn = &LoginWindowController::shared();
    return d;
}

// The identity service's calls go through a network access of the model's own.
AppModelDependencies withNetworkDefaults(AppModelDependencies d, QObject* model) {
    if (!d.identityService)
        d.identityService =
            std::make_shared<ConfiguredIdentityService>(new QNetworkAccessManager(model));
    if (!d.settingsSyncClient)
        d.settingsSyncClient = std::make_shared<SettingsSyncClient>(d.identityService);
    return d;
}

// The injected steering client, else the gateway's own, kept in the dependencies for the views.
std::shared_ptr<OpenAIChatClienting> steeringClientOf(AppModelDependencies& d,
                                                      GatewayClients& gateway) {
    if (!d.steeringChatClient)
        d.steeringChatClient = gateway.makeSteeringClient();
    return d.steeringChatClient;
}

// The collaborator injected in the dependencies, else one of the product's made from the features
// given and kept there.
template <typename Made, typename Role, typename... Features>
Role& givenOr(std::shared_ptr<Role>& given, Features&... features) {
    if (!given)
        given = std::make_shared<Made>(features...);
    return *given;
}

} // namespace

AppModel::AppModel(AppModelDependencies dependencies, QObject* parent)
    : AppModel(WithProcessDefaults{}, withProcessDefaults(std::move(dependencies)), parent) {}

AppModel::AppModel(WithProcessDefaults, AppModelDependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(withNetworkDefaults(std::move(dependencies), this)),
      m_runStartedAt(m_dependencies.clock->now()),
      m_gatewayClients(
          std::make_unique<GatewayClients>(m_dependencies.standardDefaults->settings())),
      m_storageNotices(std::make_unique<StorageNotices>(StorageNotices::Sources{
          .model = this, .storageIsEphemeral = m_dependencies.storageIsEphemeral})),
      m_savedServers(std::make_unique<SavedServers>(
          SavedServers::Stores{.model = this,
                               .serverStore = m_dependencies.serverStore,
                               .secretStore = m_dependencies.secretStore,
                               .standardDefaults = *m_dependencies.standardDefaults,
                               .standardDefaultsAsking = *m_dependencies.standardDefaults},
          *m_storageNotices)),
      m_sessionDirectory(std::make_unique<SessionDirectory>(this)),
      m_staleSnapshots(std::make_unique<StaleSnapshots>(this)),
      m_workspaceList(std::make_unique<WorkspaceList>(
          WorkspaceList::Sources{.model = this,
                                 .clock = *m_dependencies.clock,
                                 .notices = *m_storageNotices,
                                 .directory = *m_sessionDirectory,
                                 .savedServers = *m_savedServers,
                                 .savedServersAsking = *m_savedServers,
                                 .workspaceStore = m_dependencies.workspaceStore,
                                 .knownHosts = m_dependencies.knownHosts})),
      m_listedSessionIndex(std::make_unique<ListedSessionIndex>(*m_sessionDirectory)),
      m_curation(std::make_unique<Curation>(
          Curation::Sources{.model = this,
                            .clock = *m_dependencies.clock,
                            .saves = *m_storageNotices,
                            .destinationsStore = m_dependencies.dispatchDestinationsStore,
                            .tagStore = m_dependencies.tagStore,
                            .sessionTagsStore = m_dependencies.sessionTagsStore,
                            .cannedPromptsStore = m_dependencies.cannedPromptsStore})),
      m_serverConnections(std::make_unique<ServerConnections>(
          *m_savedServers,
          ServerConnections::Environment{
              .model = this,
              .secretStore = m_dependencies.secretStore,
              .knownHosts = m_dependencies.knownHosts,
              .log = m_dependencies.diagnosticLog,
              .deviceKeyFile = m_dependencies.deviceKeyFileStore,
              .backgroundConnectionFactory = m_dependencies.backgroundConnectionFactoryProvider,
              .connectionQuietSpell = m_dependencies.connectionQuietSpell})),
      m_statusSampling(std::make_unique<StatusSampling>(
          StatusSampling::Sources{.model = this,
                                  .clock = *m_dependencies.clock,
                                  .directory = *m_sessionDirectory,
                                  .savedServers = *m_savedServers})),
      m_favorites(std::make_unique<Favorites>(
          Favorites::Sources{.model = this,
                             .clock = *m_dependencies.clock,
                             .directory = *m_sessionDirectory,
                             .sampling = *m_statusSampling,
                             .saves = *m_storageNotices,
                             .starredStore = m_dependencies.starredSessionsStore,
                             .recentlyUsedStore = m_dependencies.recentlyUsedStore,
                             .loopSleep = *m_dependencies.loopSleep})),
      m_sessionTitles(std::make_unique<SessionTitles>(
          SessionTitles::Sources{.model = this,
                                 .clock = *m_dependencies.clock,
                                 .directory = *m_sessionDirectory,
                                 .workspaceList = *m_workspaceList,
                                 .workspaceListAsking = *m_workspaceList,
                                 .favorites = *m_favorites,
                                 .favoritesAsking = *m_favorites,
                                 .savedServers = *m_savedServers,
                                 .store = m_dependencies.sessionTitleStore,
                                 .statusSampling = *m_statusSampling})),
      m_preferences(std::make_unique<Preferences>(preferenceStores(m_dependencies),
                                                  m_dependencies.storageIsEphemeral, this)),
      m_sharedServerViewer(std::make_unique<SharedServerViewer>(
          SharedServerViewer::Sources{.directory = *m_sessionDirectory,
                                      .savedServers = *m_savedServers,
                                      .preferences = *m_preferences})),
      m_sessionGroups(std::make_unique<SessionGroups>(
          SessionGroups::Sources{.directory = *m_sessionDirectory,
                                 .savedServers = *m_savedServers,
                                 .workspaces = *m_workspaceList,
                                 .favorites = *m_favorites,
                                 .statusSampling = *m_statusSampling,
                                 .titles = *m_sessionTitles,
                                 .listedSessions = *m_listedSessionIndex,
                                 .viewer = *m_sharedServerViewer})),
      m_deviceKey(std::make_unique<DeviceKeyService>(
          DeviceKeyService::Sources{.model = this,
                                    .secretStore = m_dependencies.secretStore,
                                    .fileStore = *m_dependencies.deviceKeyFileStore,
                                    .warnings = *m_storageNotices})),
      m_steering(std::make_unique<Steering>(
          Steering::Sources{.model = this,
                            .promptStore = m_dependencies.steeringPromptStore,
                            .configStore = m_dependencies.steeringConfigStore,
                            .session = m_dependencies.gatewaySession,
                            .sessionAsking = m_dependencies.gatewaySession,
                            .statusSampling = *m_statusSampling,
                            .storageNotices = *m_storageNotices,
                            .storageNoticesAsking = *m_storageNotices,
                            .chatClient = steeringClientOf(m_dependencies, *m_gatewayClients),
                            .clock = *m_dependencies.clock,
                            .runner = nullptr})),
      m_steeringTriggers(std::make_unique<SteeringTriggers>(
          SteeringTriggers::Sources{.model = this,
                                    .session = m_dependencies.gatewaySession,
                                    .statusSampling = *m_statusSampling,
                                    .steering = *m_steering,
                                    .clock = *m_dependencies.clock,
                                    .asker = m_dependencies.waitingSummaryAsker},
          std::make_unique<GatewayWaitingSummaryRequests>(*m_gatewayClients))),
      m_sessionLabels(std::make_unique<SessionLabels>(
          SessionLabels::Sources{.directory = *m_sessionDirectory,
                                 .savedServers = *m_savedServers,
                                 .workspaceList = *m_workspaceList,
                                 .favorites = *m_favorites,
                                 .titles = *m_sessionTitles,
                                 .statusSampling = *m_statusSampling,
                                 .viewer = *m_sharedServerViewer,
                                 .listedSessions = *m_listedSessionIndex,
                                 .groups = *m_sessionGroups})),
      m_sessionWindows(std::make_unique<SessionWindows>(
          SessionWindows::Sources{.model = this,
                                  .directory = *m_sessionDirectory,
                                  .savedServers = *m_savedServers,
                                  .openWindowsStore = m_dependencies.openSessionWindowsStore,
                                  .frontmostStore = m_dependencies.frontmostWindowStore,
                                  .conversations = *m_sessionLabels})),
      m_detachedConversations(
          std::make_unique<DetachedConversations>(DetachedConversations::Sources{
              .connections = *m_serverConnections,
              .model = this,
              .directory = *m_sessionDirectory,
              .savedServers = *m_savedServers,
              .staleSnapshots = *m_staleSnapshots,
              .serverConnections = *m_serverConnections,
              .titles = *m_sessionTitles,
              .labels = *m_sessionLabels,
              .loopSleep = *m_dependencies.loopSleep,
              .parentLinks = *m_dependencies.detachedParentLinksReader})),
      m_readingViewRecords(std::make_unique<ReadingViewRecords>(
          ReadingViewRecords::Sources{.clock = *m_dependencies.clock})),
      m_samplingExtras(std::make_unique<SamplingExtras>()),
      m_cloudBackup(std::make_unique<CloudBackup>(
          CloudBackup::Sources{.model = this,
                               .session = m_dependencies.gatewaySession,
                               .sessionAsking = m_dependencies.gatewaySession,
                               .settingsSyncClient = m_dependencies.settingsSyncClient,
                               .standardDefaults = *m_dependencies.standardDefaults,
                               .standardDefaultsAsking = *m_dependencies.standardDefaults,
                               .clock = *m_dependencies.clock})),
      m_focusRun(
          std::make_unique<FocusRun>(FocusRun::Sources{.statusSampling = *m_statusSampling,
                                                       .sessionWindows = *m_sessionWindows,
                                                       .sessionWindowsAsking = *m_sessionWindows,
                                                       .preferences = *m_preferences,
                                                       .preferencesAsking = *m_preferences,
                                                       .groups = *m_sessionGroups,
                                                       .clock = *m_dependencies.clock})),
      m_agentDelivery(std::make_unique<AgentDelivery>(
          AgentDelivery::Sources{.connections = *m_serverConnections,
                                 .savedServers = *m_savedServers,
                                 .statusSampling = *m_statusSampling,
                                 .favorites = *m_favorites,
                                 .clock = *m_dependencies.clock,
                                 .commandPollingSleep = *m_dependencies.commandPollingSleep})),
      m_sessionDiscovery(std::make_unique<SessionDiscovery>(
          SessionDiscovery::Sources{.directory = *m_sessionDirectory,
                                    .savedServers = *m_savedServers,
                                    .staleSnapshots = *m_staleSnapshots,
                                    .workspaceList = *m_workspaceList,
                                    .workspaceListAsking = *m_workspaceList,
                                    .favorites = *m_favorites,
                                    .statusSampling = *m_statusSampling,
                                    .statusSamplingAsking = *m_statusSampling,
                                    .samplingExtras = *m_samplingExtras,
                                    .samplingExtrasAsking = *m_samplingExtras,
                                    .sessionTitles = *m_sessionTitles,
                                    .sessionTitlesAsking = *m_sessionTitles,
                                    .connections = *m_serverConnections,
                                    .connectionsReading = *m_serverConnections,
                                    .labels = *m_sessionLabels,
                                    .groups = *m_sessionGroups,
                                    .clock = *m_dependencies.clock,
                                    .log = *m_dependencies.diagnosticLog})),
      m_sessionCreation(std::make_unique<SessionCreation>(SessionCreation::Sources{
          .model = this,
          .directory = *m_sessionDirectory,
          .savedServers = *m_savedServers,
          .connections = *m_serverConnections,
          .duplicates = givenOr<RemoteDuplicate>(m_dependencies.duplicateSessionRunner, *this,
                                                 *m_savedServers, *m_serverConnections),
          .discovery = *m_sessionDiscovery,
          .workspaceList = *m_workspaceList,
          .workspaceListAsking = *m_workspaceList,
          .otherTerminals = *m_sessionGroups,
          .preferences = *m_preferences,
          .favorites = *m_favorites,
          .agentDelivery = *m_agentDelivery,
          .titles = *m_sessionTitles,
          .labels = *m_sessionLabels,
          .log = *m_dependencies.diagnosticLog,
          .agentSocketName = QString::fromLatin1(TokenAccounts::doSomethingForMeSocketName),
          .clock = *m_dependencies.clock,
          .runStartedAt = m_runStartedAt,
          .loopSleep = *m_dependencies.loopSleep,
          .commandPollingSleep = *m_dependencies.commandPollingSleep,
          .backgroundCancellation = m_backgroundCancellation,
          .listedSessions = *m_listedSessionIndex})),
      m_sessionUpkeep(std::make_unique<SessionUpkeep>(
          SessionUpkeep::Sources{.discovery = *m_sessionDiscovery,
                                 .directory = *m_sessionDirectory,
                                 .savedServers = *m_savedServers,
                                 .workspaces = *m_workspaceList,
                                 .workspacesAsking = *m_workspaceList,
                                 .statusSampling = *m_statusSampling,
                                 .preferences = *m_preferences,
                                 .titles = *m_sessionTitles,
                                 .labels = *m_sessionLabels,
                                 .gatewaySession = m_dependencies.gatewaySession,
                                 .gateway = *m_gatewayClients,
                                 .connections = *m_serverConnections,
                                 .delivery = *m_agentDelivery,
                                 .pause = *m_dependencies.commandPollingSleep})),
      m_detachedAssists(std::make_unique<DetachedAssists>(DetachedAssists::Sources{
          .model = this,
          .clock = *m_dependencies.clock,
          .transcripts = givenOr<ServerTranscripts>(m_dependencies.detachedTranscriptReader, *this,
                                                    *m_savedServers, *m_serverConnections),
          .conversations = *m_detachedConversations,
          .titles = *m_sessionTitles,
          .titlesAsking = *m_sessionTitles,
          .gatewaySession = m_dependencies.gatewaySession,
          .provisionalTitlesStore = m_dependencies.provisionalTitlesStore,
          .gateway = *m_gatewayClients,
          .organizer = *m_sessionUpkeep})),
      m_sessionGroupChanges(std::make_unique<SessionGroupChanges>(SessionGroupChanges::Sources{
          .listed = {&m_savedServers->servers(),
                     &m_sessionDirectory->sessionsByServerId(),
                     &m_savedServers->hiddenServerIds(),
                     &m_staleSnapshots->staleSnapshotSince(),
                     &m_sessionDirectory->sessionLabelsByServerId(),
                     &m_detachedConversations->detachedClaudeSessions(),
                     &m_detachedConversations->detachedClaudeSessionsTotal(),
                     &m_detachedConversations->detachedRefreshInFlight(),
                     &m_detachedAssists->resumeScanInProgress(),
                     &m_detachedConversations->bulkRecoverInFlight(),
                     &m_detachedConversations->bulkRecoverCompleted(),
                     &m_detachedConversations->bulkRecoverTotal(),
                     &m_detachedConversations->detachedParentLinksByServerId(),
                     &m_detachedAssists->resumeAssessmentsBySessionId(),
                     &m_sessionTitles->provisionalTitlesBySessionId(),
                     &m_sessionTitles->provisionalTitleInFlight(),
                     &m_sessionTitles->liveSessionTitles(),
                     &m_sessionTitles->restoredSessionTitles(),
                     &m_favorites->starredSessions(),
                     &m_sessionWindows->openSessionWindows(),
                     &m_workspaceList->workspaces()},
          .recentlyUsed = m_favorites->recentlyUsedSessions(),
          .sampling = *m_statusSampling})),
      m_sessionRecovery(std::make_unique<SessionRecovery>(
          SessionRecovery::Sources{.directory = *m_sessionDirectory,
                                   .savedServers = *m_savedServers,
                                   .connections = *m_serverConnections,
                                   .workspaceList = *m_workspaceList,
                                   .workspaceListAsking = *m_workspaceList,
                                   .otherTerminals = *m_sessionGroups,
                                   .sessionTitles = *m_sessionTitles,
                                   .sessionTitlesAsking = *m_sessionTitles,
                                   .detachedConversations = *m_detachedConversations,
                                   .detachedRefreshing = *m_detachedConversations,
                                   .sessionCreation = *m_sessionCreation,
                                   .statusSamplingAsking = *m_statusSampling,
                                   .labels = *m_sessionLabels,
                                   .clock = *m_dependencies.clock,
                                   .commandPollingSleep = *m_dependencies.commandPollingSleep,
                                   .discovery = *m_sessionDiscovery})),
      m_favoriteReconnection(std::make_unique<FavoriteReconnection>(
          FavoriteReconnection::Sources{.favorites = *m_favorites,
                                        .favoritesAsking = *m_favorites,
                                        .recovery = *m_sessionRecovery,
                                        .creation = *m_sessionCreation})),
      m_sessionNotifications(std::make_unique<SessionNotifications>(SessionNotifications::Sources{
          .listedSessions = *m_listedSessionIndex,
          .savedServers = *m_savedServers,
          .windows = *m_sessionWindows,
          .preferences = *m_preferences,
          .labels = *m_sessionLabels,
          .notifications = m_dependencies.notifications,
          .storageIsEphemeral = m_dependencies.storageIsEphemeral,
          .statusSampling = *m_statusSampling,
      })),
      m_accountResume(std::make_unique<AccountResume>(
          AccountResume::Sources{.connections = *m_serverConnections,
                                 .model = this,
                                 .savedServers = *m_savedServers,
                                 .serverConnections = *m_serverConnections,
                                 .statusSampling = *m_statusSampling,
                                 .preferences = *m_preferences,
                                 .labels = *m_sessionLabels,
                                 .recovery = *m_sessionRecovery,
                                 .notifications = *m_sessionNotifications,
                                 .delivery = *m_agentDelivery,
                                 .log = *m_dependencies.diagnosticLog,
                                 .commandPollingSleep = *m_dependencies.commandPollingSleep,
                                 .backgroundCancellation = m_backgroundCancellation})),
      m_credentialGate(std::make_unique<CredentialGate>(*m_dependencies.diagnosticLog,
                                                        *m_dependencies.ownerAuthorization,
                                                        *m_dependencies.effectiveUserId == 0u)),
      m_agentInstructionFiles(std::make_unique<AgentInstructionFiles>(
          AgentInstructionFiles::Sources{.connections = *m_serverConnections,
                                         .model = this,
                                         .savedServers = *m_savedServers,
                                         .serverConnections = *m_serverConnections,
                                         .credentialGate = *m_credentialGate})),
      m_diagnostics(std::make_unique<Diagnostics>(
          Diagnostics::Sources{.savedServers = *m_savedServers,
                               .deviceKey = *m_deviceKey,
                               .session = m_dependencies.gatewaySession,
                               .log = *m_dependencies.diagnosticLog,
                               .clock = *m_dependencies.clock,
                               .problemReportUpload = m_dependencies.problemReportUpload})),
      m_settingsSync(std::make_unique<SettingsSync>(
          SettingsSync::Sources{.directory = *m_sessionDirectory,
                                .savedServers = *m_savedServers,
                                .workspaceList = *m_workspaceList,
                                .workspaceListAsking = *m_workspaceList,
                                .curation = *m_curation,
                                .curationAsking = *m_curation,
                                .steering = *m_steering,
                                .steeringAsking = *m_steering,
                                .preferences = *m_preferences,
                                .preferencesAsking = *m_preferences,
                                .cloudBackup = *m_cloudBackup,
                                .session = m_dependencies.gatewaySession,
                                .sessionAsking = m_dependencies.gatewaySession,
                                .settingsSyncClient = m_dependencies.settingsSyncClient,
                                .clock = *m_dependencies.clock,
                                .loopSleep = *m_dependencies.loopSleep,
                                .tagStore = m_dependencies.tagStore,
                                .cannedPromptsStore = m_dependencies.cannedPromptsStore,
                                .steeringPromptStore = m_dependencies.steeringPromptStore})),
      m_agentCommands(std::make_unique<AgentCommands>(
          AgentCommands::Sources{.connections = *m_serverConnections,
                                 .model = this,
                                 .savedServers = *m_savedServers,
                                 .statusSampling = *m_statusSampling,
                                 .favorites = *m_favorites,
                                 .curation = *m_curation,
                                 .labels = *m_sessionLabels,
                                 .delivery = *m_agentDelivery,
                                 .notifications = *m_sessionNotifications,
                                 .creation = *m_sessionCreation,
                                 .session = m_dependencies.gatewaySession,
                                 .sessionAsking = m_dependencies.gatewaySession,
                                 .gateway = *m_gatewayClients,
                                 .commandPollingSleep = *m_dependencies.commandPollingSleep})),
      m_performanceSnapshots(std::make_unique<PerformanceSnapshots>(
          PerformanceSnapshots::Sources{.model = this,
                                        .directory = *m_sessionDirectory,
                                        .savedServers = *m_savedServers,
                                        .sessionWindows = *m_sessionWindows,
                                        .statusSampling = *m_statusSampling,
                                        .detachedConversations = *m_detachedConversations,
                                        .favorites = *m_favorites,
                                        .storageNotices = *m_storageNotices,
                                        .groups = *m_sessionGroups,
                                        .log = *m_dependencies.diagnosticLog,
                                        .clock = *m_dependencies.clock,
                                        .loopSleep = *m_dependencies.loopSleep})),
      m_sessionViewing(std::make_unique<SessionViewing>(
          SessionViewing::Sources{.sessionWindows = *m_sessionWindows,
                                  .sessionWindowsAsking = *m_sessionWindows,
                                  .workspaceList = *m_workspaceList,
                                  .workspaceListAsking = *m_workspaceList,
                                  .statusSampling = *m_statusSampling,
                                  .statusSamplingAsking = *m_statusSampling,
                                  .favorites = *m_favorites,
                                  .storageNotices = *m_storageNotices,
                                  .creation = *m_sessionCreation,
                                  .standardDefaults = *m_dependencies.standardDefaults,
                                  .standardDefaultsAsking = *m_dependencies.standardDefaults,
                                  .clock = *m_dependencies.clock})),
      m_remoteControl(std::make_unique<RemoteControlRequests>(
          RemoteControlRequests::Sources{.model = this,
                                         .directory = *m_sessionDirectory,
                                         .savedServers = *m_savedServers,
                                         .labels = *m_sessionLabels,
                                         .viewing = *m_sessionViewing,
                                         .viewingAsking = *m_sessionViewing})),
      m_readingIdentity(std::make_unique<ReadingIdentity>(ReadingIdentity::Sources{
          .connections = *m_serverConnections,
          .clock = *m_dependencies.clock,
          .directory = *m_sessionDirectory,
          .savedServers = *m_savedServers,
          .serverConnections = *m_serverConnections,
          .titles = *m_sessionTitles,
          .titlesAsking = *m_sessionTitles,
          .preferences = *m_preferences,
          .statusSampling = *m_statusSampling,
          .statusSamplingAsking = *m_statusSampling,
          .records = *m_readingViewRecords,
          .labels = *m_sessionLabels,
          .discovery = *m_sessionDiscovery,
          .viewing = *m_sessionViewing,
          .restoringThisLaunch = m_sessionWindows->sessionIdentitiesRestoringThisLaunch()})),
      m_readingPaths(std::make_unique<ReadingPaths>(
          ReadingPaths::Sources{.connections = *m_serverConnections,
                                .savedServers = *m_savedServers,
                                .log = *m_dependencies.diagnosticLog,
                                .launch = *m_dependencies.readingPathLaunch})),
      m_readingFetches(std::make_unique<ReadingFetches>(
          ReadingFetches::Sources{.connections = *m_serverConnections,
                                  .directory = *m_sessionDirectory,
                                  .savedServers = *m_savedServers,
                                  .statusSampling = *m_statusSampling,
                                  .statusSamplingAsking = *m_statusSampling,
                                  .titles = *m_sessionTitles,
                                  .serverConnections = *m_serverConnections,
                                  .labels = *m_sessionLabels,
                                  .identity = *m_readingIdentity,
                                  .records = *m_readingViewRecords,
                                  .clock = *m_dependencies.clock})),
      m_tokenAccounts(std::make_unique<TokenAccounts>(TokenAccounts::Sources{
          .connections = *m_serverConnections,
          .model = this,
          .directory = *m_sessionDirectory,
          .savedServers = *m_savedServers,
          .titles = *m_sessionTitles,
          .creation = *m_sessionCreation,
          .discovery = *m_sessionDiscovery,
          .accountSocket = QString::fromLatin1(TokenAccounts::doSomethingForMeSocketName)})),
      m_doSomethingForMe(std::make_unique<DoSomethingForMe>(DoSomethingForMe::Sources{
          .connections = *m_serverConnections,
          .model = this,
          .directory = *m_sessionDirectory,
          .savedServers = *m_savedServers,
          .titles = *m_sessionTitles,
          .delivery = *m_agentDelivery,
          .discovery = *m_sessionDiscovery,
          .creation = *m_sessionCreation,
          .creationAsking = *m_sessionCreation,
          .notifications = *m_sessionNotifications,
          .statusSampling = *m_statusSampling,
          .socketName = QString::fromLatin1(TokenAccounts::doSomethingForMeSocketName)})),
      m_backgroundWork(std::make_unique<BackgroundWork>(
          BackgroundWork::Sources{.directory = *m_sessionDirectory,
                                  .savedServers = *m_savedServers,
                                  .connections = *m_serverConnections,
                                  .connectionsReading = *m_serverConnections,
                                  .sessions = *m_sessionDiscovery,
                                  .detached = *m_detachedConversations,
                                  .recoveryTriggers = *m_dependencies.recoveryTriggers,
                                  .clock = *m_dependencies.clock,
                                  .log = *m_dependencies.diagnosticLog,
                                  .loopSleep = *m_dependencies.loopSleep})),
      m_sessionSignIn(
          std::make_unique<SessionSignIn>(*m_dependencies.signIn, *m_dependencies.gatewaySession)),
      m_liveDebugSupport(std::make_unique<LiveDebugSupport>(
          LiveDebugSupport::Sources{.model = this,
                                    .savedServers = *m_savedServers,
                                    .savedServersAsking = *m_savedServers,
                                    .credentialGate = *m_credentialGate,
                                    .diagnostics = *m_diagnostics,
                                    .serverConnections = *m_serverConnections,
                                    .statusSampling = *m_statusSampling,
                                    .gatewaySession = m_dependencies.gatewaySession,
                                    .gatewaySessionAsking = m_dependencies.gatewaySession,
                                    .sessionFactory = *m_dependencies.liveDebugSessionFactory,
                                    .clock = *m_dependencies.clock,
                                    .loopSleep = *m_dependencies.loopSleep,
                                    .signIn = *m_sessionSignIn,
                                    .log = *m_dependencies.diagnosticLog})) {
    auto& d = m_dependencies;
    m_profileAvatar = std::make_unique<ProfileAvatar>(this, d.gatewaySession, *d.identityService);

    performanceSnapshots().watchMemoryWatermark(d.standardDefaults->settings(), m_runStartedAt,
                                                *d.memoryFootprint);
    m_savedServers->restoreHiddenServers();

    m_steering->keepPreferencesIn(*d.standardDefaults, *d.standardDefaults);
    workspaceListService().keepActiveWorkspaceIn(*d.preferenceDefaults);
    m_preferences->loadStored();
    m_sessionViewing->loadStoredViewModes();
    if (!storageNotices().storageIsEphemeral())
        m_cloudBackup->loadLastCloudSyncAt();
    m_profileAvatar->followSignIn();
    liveDebugSupport().installSession();
    backgroundWork().installRosterDebounce();
    if (!storageNotices().storageIsEphemeral())
        backgroundWork().installConnectivityRecoveryTriggers();
}

AppModel::~AppModel() {
    tearDownBackgroundWork();
}

const SessionTitlesReading& AppModel::sessionTitles() const {
    return *m_sessionTitles;
}

SessionTitlesAsking& AppModel::sessionTitlesAsking() {
    return *m_sessionTitles;
}

const SavedServersReading& AppModel::savedServers() const {
    return *m_savedServers;
}

SavedServersAsking& AppModel::savedServersAsking() {
    return *m_savedServers;
}

const ServerConnectionsReading& AppModel::serverConnections() const {
    return *m_serverConnections;
}

ServerConnectionsAsking& AppModel::serverConnectionsAsking() {
    return *m_serverConnections;
}

const TokenAccountsReading& AppModel::tokenAccounts() const {
    return *m_tokenAccounts;
}

TokenAccountsAsking& AppModel::tokenAccountsAsking() {
    return *m_tokenAccounts;
}

const DetachedConversationsReading& AppModel::detachedConversations() const {
    return *m_detachedConversations;
}

DetachedConversationsAsking& AppModel::detachedConversationsAsking() {
    return *m_detachedConversations;
}

const DetachedAssistsReading& AppModel::detachedAssists() const {
    return *m_detachedAssists;
}

DetachedAssistsAsking& AppModel::detachedAssistsAsking() {
    return *m_detachedAssists;
}

const AccountResumeReading& AppModel::accountResume() const {
    return *m_accountResume;
}

AccountResumeAsking& AppModel::accountResumeAsking() {
    return *m_accountResume;
}

const SessionRecoveryReading& AppModel::sessionRecovery() const {
    return *m_sessionRecovery;
}

SessionRecoveryAsking& AppModel::sessionRecoveryAsking() {
    return *m_sessionRecovery;
}

SessionUpkeepAsking& AppModel::sessionUpkeepAsking() {
    return *m_sessionUpkeep;
}

SessionDiscoveryAsking& AppModel::sessionDiscoveryAsking() {
    return *m_sessionDiscovery;
}

SessionRefreshing& AppModel::sessionRefreshing() {
    return *m_sessionDiscovery;
}

const DefaultsStoreReading& AppModel::standardDefaults() const {
    return *m_dependencies.standardDefaults;
}

DefaultsStoreAsking& AppModel::standardDefaultsAsking() const {
    return *m_dependencies.standardDefaults;
}

const SessionCreationReading& AppModel::sessionCreation() const {
    return *m_sessionCreation;
}

SessionCreationAsking& AppModel::sessionCreationAsking() {
    return *m_sessionCreation;
}

const SessionDiscoveryReading& AppModel::sessionDirectory() const {
    return *m_sessionDirectory;
}

const FavoritesReading& AppModel::favorites() const {
    return *m_favorites;
}

FavoritesAsking& AppModel::favoritesAsking() {
    return *m_favorites;
}

FavoriteReconnectionAsking& AppModel::favoriteReconnection() {
    return *m_favoriteReconnection;
}

const WorkspaceListReading& AppModel::workspaceList() const {
    return *m_workspaceList;
}

WorkspaceListAsking& AppModel::workspaceListAsking() {
    return *m_workspaceList;
}

const StaleSnapshotsReading& AppModel::staleSnapshots() const {
    return *m_staleSnapshots;
}

const StatusSamplingReading& AppModel::statusSampling() const {
    return *m_statusSampling;
}

const SessionGroupsReading& AppModel::sessionGroups() const {
    return *m_sessionGroups;
}

const SessionViewingReading& AppModel::sessionViewing() const {
    return *m_sessionViewing;
}

SessionViewingAsking& AppModel::sessionViewingAsking() {
    return *m_sessionViewing;
}

const CurationReading& AppModel::curation() const {
    return *m_curation;
}

CurationAsking& AppModel::curationAsking() {
    return *m_curation;
}

const SteeringTriggersReading& AppModel::steeringTriggers() const {
    return *m_steeringTriggers;
}

SteeringTriggersAsking& AppModel::steeringTriggersAsking() {
    return *m_steeringTriggers;
}

const SessionWindowsReading& AppModel::sessionWindows() const {
    return *m_sessionWindows;
}

SessionWindowsAsking& AppModel::sessionWindowsAsking() {
    return *m_sessionWindows;
}

const SteeringReading& AppModel::steering() const {
    return *m_steering;
}

SteeringAsking& AppModel::steeringAsking() {
    return *m_steering;
}

const PreferencesReading& AppModel::preferences() const {
    return *m_preferences;
}

PreferencesAsking& AppModel::preferencesAsking() {
    return *m_preferences;
}

FocusRunAsking& AppModel::focusRun() {
    return *m_focusRun;
}

const SessionLabelsReading& AppModel::sessionLabels() const {
    return *m_sessionLabels;
}

const ReadingViewRecordsReading& AppModel::readingViewRecords() const {
    return *m_readingViewRecords;
}

ReadingViewRecordsAsking& AppModel::readingViewRecordsAsking() {
    return *m_readingViewRecords;
}

DiagnosticsAsking& AppModel::diagnosticsAsking() {
    return *m_diagnostics;
}

SessionNotificationsAsking& AppModel::sessionNotificationsAsking() {
    return *m_sessionNotifications;
}

AgentCommandsAsking& AppModel::agentCommandsAsking() {
    return *m_agentCommands;
}

ReadingIdentityAsking& AppModel::readingIdentityAsking() {
    return *m_readingIdentity;
}

ReadingPathOpening& AppModel::readingPathOpening() {
    return *m_readingPaths;
}

ReadingFetchesAsking& AppModel::readingFetchesAsking() {
    return *m_readingFetches;
}

const PendingLiveDebugMutationReading& AppModel::liveDebugSupportReading() const {
    return *m_liveDebugSupport;
}

LiveDebugSupportAsking& AppModel::liveDebugSupportAsking() {
    return *m_liveDebugSupport;
}

std::shared_ptr<const GatewaySessionReading> AppModel::gatewaySession() const {
    return m_dependencies.gatewaySession;
}

const GatewaySessionReading& AppModel::gatewaySessionReading() const {
    return *m_dependencies.gatewaySession;
}

GatewaySessionAsking& AppModel::gatewaySessionAsking() {
    return *m_dependencies.gatewaySession;
}

SignInOpening& AppModel::signInOpening() {
    return *m_sessionSignIn;
}

const CredentialGateReading& AppModel::credentialGate() const {
    return *m_credentialGate;
}

CredentialGateAsking& AppModel::credentialGateAsking() {
    return *m_credentialGate;
}

const CloudBackupReading& AppModel::cloudBackup() const {
    return *m_cloudBackup;
}

CloudBackupAsking& AppModel::cloudBackupAsking() {
    return *m_cloudBackup;
}

const AgentInstructionFilesReading& AppModel::agentInstructionFiles() const {
    return *m_agentInstructionFiles;
}

AgentInstructionFilesAsking& AppModel::agentInstructionFilesAsking() {
    return *m_agentInstructionFiles;
}

const ProfileAvatarReading& AppModel::profileAvatar() const {
    return *m_profileAvatar;
}

ProfileAvatarAsking& AppModel::profileAvatarAsking() {
    return *m_profileAvatar;
}

const StorageNoticesReading& AppModel::storageNotices() const {
    return *m_storageNotices;
}

// Nothing the model started outlives it.
void AppModel::tearDownBackgroundWork() {
    backgroundWork().stop();
    m_backgroundCancellation.cancelAll();
}

DiagnosticLog& AppModel::log() const {
    return *m_dependencies.diagnosticLog;
}

void AppModel::sendDoSomethingForMeReply(const QString& reply) {
    doSomethingForMe().sendDoSomethingForMeReply(reply);
}

void AppModel::requestOpenSessionWindow(const SessionWindowKey& key) {
    m_sessionWindows->requestOpenSessionWindow(key);
}

QCoro::Task<void> AppModel::commandPollingSleep(quint64 nanoseconds,
                                                CancellationToken cancellation) const {
    return m_dependencies.commandPollingSleep->sleep(std::chrono::nanoseconds(nanoseconds),
                                                     std::move(cancellation));
}

// ---- Bootstrap ----

QCoro::Task<void> AppModel::bootstrap() {
    m_savedServers->loadServers();
    workspaceListService().loadWorkspaces();
    workspaceListService().deduplicateWorkspaceItems();
    workspaceListService().restoreActiveWorkspace(*m_dependencies.preferenceDefaults);
    favoritesService().loadStoredLists();
    m_curation->loadDispatchDestinations();
    m_sessionWindows->loadStored();
    m_sessionWindows->noteSavedWindowsRestoring();
    m_curation->loadTags();
    m_sessionTitles->loadProvisionalTitles(m_dependencies.provisionalTitlesStore);
    m_sessionTitles->loadSessionTitles();
    m_curation->loadCannedPrompts();
    m_steering->loadSteeringPrompts();
    m_steering->loadSteeringConfigs();
    m_steering->refreshSteeringCredentialFlag();
    // The keyring is asked only now, off the GUI thread, with the window already up: a locked
    // one's prompt holds back neither the window nor what needs no secret.
    TaskHandle::start(
        [session = m_dependencies.gatewaySession,
         sync = QPointer<SettingsSync>(&settingsSync())](CancellationToken) -> QCoro::Task<void> {
            co_await session->restoreStoredState();
            if (sync)
                co_await sync->autoSyncFromCloudOnLaunch();
        });
    settingsSync().startAutoCloudBackup();
    BackgroundWork& background = backgroundWork();
    background.startStatusSampler(SessionFreshnessCadence::statusSamplerInterval);
    background.startDetachedRefreshLoop(std::chrono::seconds(180));
    background.startDeputyDirectoryRefreshLoop(std::chrono::seconds(180));
    performanceSnapshots().startPerformanceSnapshotLoop();
    TaskHandle::start([deviceKey = m_deviceKey.get()](CancellationToken) -> QCoro::Task<void> {
        co_await deviceKey->ensureDeviceKey();
    });
    background.installWakeFromSleepRefresh();
    co_return;
}

} // namespace pelicarte
