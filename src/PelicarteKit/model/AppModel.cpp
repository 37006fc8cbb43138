#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/account/CredentialGate.h"
#include "PelicarteKit/account/DeviceKeyService.h"
#include "PelicarteKit/account/GatewayClients.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/LoginWindow.h"
#include "PelicarteKit/account/LoginWindowController.h"
#include "PelicarteKit/account/OwnerCheck.h"
#include "PelicarteKit/account/ProfileAvatar.h"
#include "PelicarteKit/account/SettingsSyncClient.h"
#include "PelicarteKit/backup/CloudBackup.h"
#include "PelicarteKit/curation/CuratedLists.h"
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/delivery/AgentDelivery.h"
#include "PelicarteKit/diagnostics/Diagnostics.h"
#include "PelicarteKit/directory/SessionDirectory.h"
#include "PelicarteKit/directory/StaleSnapshots.h"
#include "PelicarteKit/events/RecoveryTriggerSources.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/instructions/AgentInstructionFiles.h"
#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/livedebug/LiveDebugSessioning.h"
#include "PelicarteKit/livedebug/LiveDebugSupport.h"
#include "PelicarteKit/model/AccountResume.h"
#include "PelicarteKit/model/AgentCommands.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/BackgroundWork.h"
#include "PelicarteKit/model/DetachedAssists.h"
#include "PelicarteKit/model/DetachedConversations.h"
#include "PelicarteKit/model/DetachedSessions.h"
#include "PelicarteKit/model/DoSomethingForMe.h"
#include "PelicarteKit/model/FocusRun.h"
#include "PelicarteKit/model/ListedSessionIndex.h"
#include "PelicarteKit/model/ReadingFetches.h"
#include "PelicarteKit/model/ReadingIdentity.h"
#include "PelicarteKit/model/RemoteControlRequests.h"
#include "PelicarteKit/model/SessionCreation.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/SessionNotifications.h"
#include "PelicarteKit/model/SessionRecovery.h"
#include "PelicarteKit/model/SessionUpkeep.h"
#include "PelicarteKit/model/SessionViewing.h"
#include "PelicarteKit/model/SettingsSync.h"
#include "PelicarteKit/model/Steering.h"
#include "PelicarteKit/model/SteeringTriggers.h"
#include "PelicarteKit/model/TokenAccounts.h"
#include "PelicarteKit/performancehistory/PerformanceSnapshots.h"
#include "PelicarteKit/preferences/DefaultsBinding.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/readingstate/ReadingOverlay.h"
#include "PelicarteKit/readingstate/ReadingPathOpener.h"
#include "PelicarteKit/readingstate/ReadingPaths.h"
#include "PelicarteKit/sampling/SamplingExtras.h"
#include "PelicarteKit/sampling/SessionFreshnessCadence.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"
#include "PelicarteKit/storage/StorageNotices.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/MemoryWatermarkSampler.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/AppDistribution.h"
#include "PelicarteCore/model/CannedPromptSeed.h"
#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/ssh/DeviceKeyFileStore.h"
#include "PelicarteKit/preferences/DefaultsStore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace pelicarte {

namespace {

const QString steeringModelKey = QStringLiteral("pelicarte.steeringModelName");
const char* const steeringEscalationName = "steeringEscalationEnabled";
const QString activeWorkspaceKey = QStringLiteral("pelicarte.activeWorkspaceId");

std::optional<QUuid> uuidFrom(const QString& text) {
    const QUuid id = QUuid::fromString(text);
    return id.isNull() ? std::nullopt : std::optional(id);
}

// Newest first, equal dates in stored order.
template <typename T> QList<T> newestFirst(QList<T> list, QDateTime T::*date) {
    std::stable_sort(list.begin(), list.end(),
                     [date](const T& a, const T& b) { return a.*date > b.*date; });
    return list;
}

using curatedlists::loadedList;
using curatedlists::saveSeed;
using DefaultsBinding::persistOnChange;
using DefaultsBinding::plain;
using DefaultsBinding::preferenceKey;

// Loads an optional list: untouched without a store, empty when the load throws.
template <typename T, typename Assign>
void loadOptional(const std::shared_ptr<ListStoring<T>>& store, Assign assign) {
    if (store)
        assign(loadedList(store).value_or(QList<T>()));
}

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

// The defaults that need no model, filled before the features that take them are built.
AppModelDependencies withProcessDefaults(AppModelDependencies d) {
    if (!d.standardDefaults)
        d.standardDefaults = DefaultsStore::standard();
    // The theme and preference domains are the process's own unless a model is given its own.
    if (!d.themeDefaults)
        d.themeDefaults = d.standardDefaults;
    if (!d.preferenceDefaults)
        d.preferenceDefaults = d.standardDefaults;
    if (!d.deviceKeyFileStore)
        d.deviceKeyFileStore = [] { return std::make_unique<DeviceKeyFileStore>(); };
    if (!d.backgroundConnectionFactoryProvider)
        d.backgroundConnectionFactoryProvider =
            [deviceKeyFile = d.deviceKeyFileStore](std::shared_ptr<SecretStoring> secretStore,
                                                   std::shared_ptr<KnownHostsStoring> knownHosts) {
                SSHConnectionFactory::Dependencies connections;
                connections.deviceKeyFile = deviceKeyFile;
                return std::make_shared<SSHConnectionFactory>(
                    std::move(secretStore), std::move(knownHosts),
                    AppDistribution::isAppStoreBuild(), std::move(connections));
            };
    if (!d.diagnosticLog)
        d.diagnosticLog = &DiagnosticLog::shared();
    if (!d.clock)
        d.clock = [] { return QDateTime::currentDateTimeUtc(); };
    if (!d.commandPollingSleep)
        d.commandPollingSleep = [](quint64 nanoseconds, CancellationToken cancellation) {
            return cancellableSleep(std::chrono::nanoseconds(nanoseconds), std::move(cancellation));
        };
    if (!d.loopSleep)
        d.loopSleep = &cancellableSleep;
    if (!d.recoveryTriggers)
        d.recoveryTriggers = RecoveryTriggerSources::system();
    if (!d.liveDebugSessionFactory)
        d.liveDebugSessionFactory = [](LiveDebugSessionCallbacks) {
            return std::make_unique<InactiveLiveDebugSession>();
        };
    if (!d.ownerAuthorization)
        d.ownerAuthorization = &OwnerCheck::authorize;
    if (!d.effectiveUserId)
        d.effectiveUserId = geteuid();
    if (!d.showSignIn)
        d.showSignIn = [](GatewaySession& session) {
            LoginWindowController::shared().show(session);
        };
    return d;
}

// The identity service's calls go through a network access of the model's own.
AppModelDependencies withNetworkDefaults(AppModelDependencies d, QObject* model) {
    if (!d.identityService)
        d.identityService = [network = new QNetworkAccessManager(model)] {
            return IdentityServiceConnection::configured(network);
        };
    if (!d.settingsSyncClient)
        d.settingsSyncClient = std::make_shared<SettingsSyncClient>(d.identityService);
    return d;
}

} // namespace

AppModel::AppModel(AppModelDependencies dependencies, QObject* parent)
    : AppModel(WithProcessDefaults{}, withProcessDefaults(std::move(dependencies)), parent) {}

AppModel::AppModel(WithProcessDefaults, AppModelDependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(withNetworkDefaults(std::move(dependencies), this)),
      m_gatewayClients(
          std::make_unique<GatewayClients>(m_dependencies.standardDefaults->settings())),
      m_storageNotices(std::make_unique<StorageNotices>(StorageNotices::Sources{
          .model = this, .storageIsEphemeral = m_dependencies.storageIsEphemeral})),
      m_savedServers(std::make_unique<SavedServers>(
          SavedServers::Stores{.model = this,
                               .serverStore = m_dependencies.serverStore,
                               .secretStore = m_dependencies.secretStore,
                               .standardDefaults = m_dependencies.standardDefaults},
          *m_storageNotices)),
      m_sessionDirectory(std::make_unique<SessionDirectory>(this)),
      m_staleSnapshots(std::make_unique<StaleSnapshots>(this)),
      m_workspaceList(Wiring::makeWorkspaceList(*this)),
      m_listedSessionIndex(std::make_unique<ListedSessionIndex>(*m_sessionDirectory)),
      m_curation(Wiring::makeCuration(*this)),
      m_detachedSessions(std::make_unique<DetachedSessions>(this)),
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
      m_sessionWindows(Wiring::makeSessionWindows(*this)),
      m_statusSampling(Wiring::makeStatusSampling(*this)),
      m_favorites(Wiring::makeFavorites(*this)), m_sessionTitles(Wiring::makeSessionTitles(*this)),
      m_sessionGroups(Wiring::makeSessionGroups(*this)),
      m_detachedConversations(Wiring::makeDetachedConversations(*this)),
      m_deviceKey(std::make_unique<DeviceKeyService>(this)),
      m_steering(Wiring::makeSteering(*this)),
      m_steeringTriggers(Wiring::makeSteeringTriggers(*this)),
      m_preferences(std::make_unique<Preferences>(preferenceStores(m_dependencies),
                                                  m_dependencies.storageIsEphemeral, this)),
      m_sessionLabels(Wiring::makeSessionLabels(*this)),
      m_readingOverlay(
          std::make_unique<ReadingOverlay>(ReadingOverlay::Sources{.clock = m_dependencies.clock})),
      m_samplingExtras(std::make_unique<SamplingExtras>()),
      m_cloudBackup(std::make_unique<CloudBackup>(
          CloudBackup::Sources{.model = this,
                               .session = m_dependencies.gatewaySession,
                               .settingsSyncClient = m_dependencies.settingsSyncClient,
                               .standardDefaults = m_dependencies.standardDefaults,
                               .clock = m_dependencies.clock})),
      m_focusRun(Wiring::makeFocusRun(*this)), m_agentDelivery(Wiring::makeAgentDelivery(*this)),
      m_sessionCreation(Wiring::makeSessionCreation(*this)),
      m_sessionUpkeep(Wiring::makeSessionUpkeep(*this)),
      m_detachedAssists(Wiring::makeDetachedAssists(*this)),
      m_sessionRecovery(Wiring::makeSessionRecovery(*this)),
      m_sessionNotifications(Wiring::makeSessionNotifications(*this)),
      m_accountResume(Wiring::makeAccountResume(*this)),
      m_credentialGate(std::make_unique<CredentialGate>(*m_dependencies.diagnosticLog,
                                                        m_dependencies.ownerAuthorization,
                                                        *m_dependencies.effectiveUserId == 0u)),
      m_agentInstructionFiles(Wiring::makeAgentInstructionFiles(*this)),
      m_diagnostics(std::make_unique<Diagnostics>(
          Diagnostics::Sources{.savedServers = m_savedServers.get(),
                               .deviceKey = m_deviceKey.get(),
                               .session = m_dependencies.gatewaySession,
                               .log = Wiring::logOf(*this),
                               .clock = m_dependencies.clock,
                               .problemReportUpload = m_dependencies.problemReportUpload})),
      m_settingsSync(std::make_unique<SettingsSync>(
          SettingsSync::Sources{.directory = m_sessionDirectory.get(),
                                .savedServers = m_savedServers.get(),
                                .workspaceList = m_workspaceList.get(),
                                .curation = m_curation.get(),
                                .steering = m_steering.get(),
                                .preferences = m_preferences.get(),
                                .cloudBackup = m_cloudBackup.get(),
                                .session = m_dependencies.gatewaySession,
                                .settingsSyncClient = m_dependencies.settingsSyncClient,
                                .clock = m_dependencies.clock,
                                .loopSleep = m_dependencies.loopSleep,
                                .tagStore = m_dependencies.tagStore,
                                .cannedPromptsStore = m_dependencies.cannedPromptsStore,
                                .steeringPromptStore = m_dependencies.steeringPromptStore})),
      m_agentCommands(Wiring::makeAgentCommands(*this)),
      m_performanceSnapshots(std::make_unique<PerformanceSnapshots>(
          PerformanceSnapshots::Sources{.model = this,
                                        .directory = m_sessionDirectory.get(),
                                        .savedServers = m_savedServers.get(),
                                        .sessionWindows = m_sessionWindows.get(),
                                        .statusSampling = m_statusSampling.get(),
                                        .detachedConversations = m_detachedConversations.get(),
                                        .favorites = m_favorites.get(),
                                        .storageNotices = m_storageNotices.get(),
                                        .groups = m_sessionGroups.get(),
                                        .log = Wiring::logOf(*this),
                                        .clock = m_dependencies.clock,
                                        .loopSleep = m_dependencies.loopSleep})),
      m_sessionDiscovery(Wiring::makeSessionDiscovery(*this)),
      m_sessionViewing(std::make_unique<SessionViewing>(
          SessionViewing::Sources{.sessionWindows = m_sessionWindows.get(),
                                  .workspaceList = m_workspaceList.get(),
                                  .overlay = m_readingOverlay.get(),
                                  .statusSampling = m_statusSampling.get(),
                                  .favorites = m_favorites.get(),
                                  .storageNotices = m_storageNotices.get(),
                                  .creation = m_sessionCreation.get(),
                                  .standardDefaults = m_dependencies.standardDefaults,
                                  .clock = m_dependencies.clock})),
      m_remoteControl(std::make_unique<RemoteControlRequests>(
          RemoteControlRequests::Sources{.model = this,
                                         .directory = m_sessionDirectory.get(),
                                         .savedServers = m_savedServers.get(),
                                         .labels = m_sessionLabels.get(),
                                         .viewing = m_sessionViewing.get()})),
      m_readingIdentity(std::make_unique<ReadingIdentity>(ReadingIdentity::Sources{
          .connections = m_serverConnections.get(),
          .clock = m_dependencies.clock,
          .directory = m_sessionDirectory.get(),
          .savedServers = m_savedServers.get(),
          .serverConnections = m_serverConnections.get(),
          .titles = m_sessionTitles.get(),
          .preferences = m_preferences.get(),
          .statusSampling = m_statusSampling.get(),
          .overlay = m_readingOverlay.get(),
          .labels = m_sessionLabels.get(),
          .discovery = m_sessionDiscovery.get(),
          .viewing = m_sessionViewing.get(),
          .restoringThisLaunch = &m_sessionIdentitiesRestoringThisLaunch})),
      m_readingPaths(std::make_unique<ReadingPaths>(ReadingPaths::Sources{
          .connections = m_serverConnections.get(), .savedServers = m_savedServers.get()})),
      m_readingFetches(std::make_unique<ReadingFetches>(
          ReadingFetches::Sources{.connections = m_serverConnections.get(),
                                  .directory = m_sessionDirectory.get(),
                                  .savedServers = m_savedServers.get(),
                                  .statusSampling = m_statusSampling.get(),
                                  .titles = m_sessionTitles.get(),
                                  .serverConnections = m_serverConnections.get(),
                                  .labels = m_sessionLabels.get(),
                                  .identity = m_readingIdentity.get(),
                                  .overlay = m_readingOverlay.get(),
                                  .clock = m_dependencies.clock})),
      m_tokenAccounts(Wiring::makeTokenAccounts(*this)),
      m_doSomethingForMe(Wiring::makeDoSomethingForMe(*this)),
      m_backgroundWork(Wiring::makeBackgroundWork(*this)),
      m_liveDebugSupport(std::make_unique<LiveDebugSupport>(
          LiveDebugSupport::Sources{.model = this,
                                    .savedServers = m_savedServers.get(),
                                    .credentialGate = m_credentialGate.get(),
                                    .diagnostics = m_diagnostics.get(),
                                    .serverConnections = m_serverConnections.get(),
                                    .statusSampling = m_statusSampling.get(),
                                    .gatewaySession = m_dependencies.gatewaySession,
                                    .sessionFactory = m_dependencies.liveDebugSessionFactory,
                                    .clock = m_dependencies.clock,
                                    .loopSleep = m_dependencies.loopSleep,
                                    .showSignIn = m_dependencies.showSignIn,
                                    .log = Wiring::logOf(*this)})) {
    auto& d = m_dependencies;
    if (!d.steeringChatClient)
        d.steeringChatClient = m_gatewayClients->makeSteeringClient();
    m_profileAvatar = std::make_unique<ProfileAvatar>(this, d.gatewaySession, d.identityService);
    m_cloudBackup->useSettingsDocument(*m_settingsSync);
    m_readingPaths->readingPathOpener = [log = d.diagnosticLog](const QUrl& url) {
        ReadingPathOpener::open(url, *log);
    };

    // Initial values computed at construction, stored without an announcement.
    m_runStartedAt = d.clock();
    performanceSnapshots().memoryWatermarkSampler = std::make_unique<MemoryWatermarkSampler>(
        d.standardDefaults->settings(), m_runStartedAt,
        d.memoryFootprint ? d.memoryFootprint : &MemoryFootprint::currentFootprintBytes);
    savedServers().restoreHiddenServers();

    installPreferenceObservers();
    readPreferences();
    installObservers();
    if (!storageNotices().storageIsEphemeral())
        backgroundWork().installConnectivityRecoveryTriggers();
}

AppModel::~AppModel() {
    tearDownBackgroundWork();
}

DiagnosticLog& AppModel::log() const {
    return *m_dependencies.diagnosticLog;
}

void AppModel::requestOpenSessionWindow(const SessionWindowKey& key) {
    sessionWindows().requestOpenSessionWindow(key);
}

QCoro::Task<void> AppModel::commandPollingSleep(quint64 nanoseconds,
                                                CancellationToken cancellation) const {
    return m_dependencies.commandPollingSleep(nanoseconds, std::move(cancellation));
}

// ---- Preferences of other features ----

void AppModel::installPreferenceObservers() {
    // An ephemeral run leaves no trace.
    if (storageNotices().storageIsEphemeral())
        return;
    const auto& standard = m_dependencies.standardDefaults;
    persistOnChange(steering().steeringModelName, standard, steeringModelKey, plain<QString>);
    persistOnChange(steering().steeringEscalationEnabled, standard,
                    preferenceKey(steeringEscalationName), plain<bool>);
    persistOnChange(workspaceList().activeWorkspaceId, m_dependencies.preferenceDefaults,
                    activeWorkspaceKey, DefaultsBinding::uuidOrNothing);
}

void AppModel::readPreferences() {
    preferences().loadStored();
    if (storageNotices().storageIsEphemeral())
        return;
    const DefaultsStore& standard = *m_dependencies.standardDefaults;
    if (const auto model = standard.string(steeringModelKey); model && !model->isEmpty())
        steering().steeringModelName.set(*model);
    DefaultsBinding::readSwitch(steering().steeringEscalationEnabled, standard,
                                steeringEscalationName);
    sessionViewing().restoreSessionViewModes(Preferences::loadSessionViewModes(standard));
    cloudBackup().loadLastCloudSyncAt();
}

// ---- Bootstrap ----

QCoro::Task<void> AppModel::bootstrap() {
    savedServers().loadServers();
    workspaceList().loadWorkspaces();
    workspaceList().deduplicateWorkspaceItems();
    restoreActiveWorkspace();
    loadOptionalLists();
    loadCannedPrompts();
    steering().loadSteeringPrompts();
    steering().loadSteeringConfigs();
    steering().refreshSteeringCredentialFlag();
    TaskHandle::start(
        [sync = QPointer<SettingsSync>(&settingsSync())](CancellationToken) -> QCoro::Task<void> {
            if (sync)
                co_await sync->autoSyncFromCloudOnLaunch();
        });
    settingsSync().startAutoCloudBackup();
    BackgroundWork& background = backgroundWork();
    background.startStatusSampler(SessionFreshnessCadence::statusSamplerInterval);
    background.startDetachedRefreshLoop(std::chrono::seconds(180));
    background.startDeputyDirectoryRefreshLoop(std::chrono::seconds(180));
    performanceSnapshots().startPerformanceSnapshotLoop();
    ensureDeviceKey();
    background.installWakeFromSleepRefresh();
    co_return;
}

void AppModel::restoreActiveWorkspace() {
    std::optional<QUuid> stored;
    if (!storageNotices().storageIsEphemeral())
        stored = uuidFrom(
            m_dependencies.preferenceDefaults->string(activeWorkspaceKey).value_or(QString()));
    workspaceList().restoreActiveWorkspace(stored);
}

void AppModel::loadOptionalLists() {
    const auto& d = m_dependencies;
    loadOptional(d.recentlyUsedStore, [this](QList<RecentlyUsedSession> list) {
        favorites().recentlyUsedSessions.set(
            newestFirst(std::move(list), &RecentlyUsedSession::lastUsedAt));
    });
    loadOptional(d.starredSessionsStore, [this](QList<StarredSession> list) {
        favorites().starredSessions.set(newestFirst(std::move(list), &StarredSession::starredAt));
    });
    loadOptional(d.dispatchDestinationsStore, [this](QList<DispatchDestination> list) {
        curation().dispatchDestinations.set(
            newestFirst(std::move(list), &DispatchDestination::markedAt));
    });
    loadOptional(d.openSessionWindowsStore, [this](QList<OpenSessionWindow> list) {
        sessionWindows().openSessionWindows.set(std::move(list));
    });
    for (const OpenSessionWindow& window : sessionWindows().openSessionWindows.get())
        m_sessionIdentitiesRestoringThisLaunch.insert(window.identity());
    sessionWindows().finishLoading();
    loadOptional(d.tagStore, [this](QList<Tag> list) { curation().tags.set(std::move(list)); });
    loadOptional(d.sessionTagsStore,
                 [this](QList<SessionTag> list) { curation().sessionTags.set(std::move(list)); });
    loadOptional(d.provisionalTitlesStore, [this](const QList<ProvisionalTitle>& list) {
        QHash<QString, QString> titles;
        for (const ProvisionalTitle& title : list)
            titles.insert(title.sessionId, title.title);
        sessionTitles().provisionalTitlesBySessionId.set(titles);
    });
    sessionTitles().loadSessionTitles();
}

void AppModel::loadCannedPrompts() {
    const auto& store = m_dependencies.cannedPromptsStore;
    const std::optional<QList<CannedPrompt>> loaded = loadedList(store);
    if (!loaded) {
        curation().cannedPrompts.set(CannedPromptSeed::starter());
        return;
    }
    // A user who deleted every prompt keeps an empty library: only a missing file is seeded.
    bool fileExists = false;
    try {
        fileExists = QFileInfo::exists(AppPaths::applicationSupport() + QLatin1Char('/') +
                                       QLatin1String(AppPaths::cannedPromptsFileName));
    } catch (const std::exception&) {
    }
    if (!loaded->isEmpty() || fileExists) {
        curation().cannedPrompts.set(*loaded);
        return;
    }
    curation().cannedPrompts.set(CannedPromptSeed::starter());
    saveSeed(store, curation().cannedPrompts.get());
}

void AppModel::ensureDeviceKey() {
    if (const std::optional<QString> failure = m_deviceKey->ensureDeviceKey(
            *m_dependencies.secretStore, m_dependencies.deviceKeyFileStore))
        storageNotices().secretStorePersistenceWarning.set(*failure);
}

} // namespace pelicarte
