#pragma once

#include "PelicarteKit/desktop/RecoveryTriggerSources.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/model/RecentlyUsedSession.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/model/StarredSession.h"
#include "PelicarteCore/persistence/InMemorySecretStore.h"
#include "PelicarteCore/persistence/InMemoryServerStore.h"
#include "PelicarteCore/persistence/InMemoryWorkspaceStore.h"

#include "support/FollowedClock.h"
#include "support/RunTask.h"
#include "support/model/IsolatedGatewaySession.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace pelicarte {
class AccountResume;
class AccountResumeAsking;
class AccountResumeReading;
class AgentCommands;
class AgentCommandsAsking;
class AppModel;
struct AppModelDependencies;
class BackgroundWork;
class CredentialGateAsking;
class CredentialGateReading;
class Curation;
class CurationAsking;
class CurationReading;
class DefaultsStore;
class DeviceKeyService;
class DetachedAssists;
class DetachedAssistsAsking;
class DetachedAssistsReading;
class DetachedConversations;
class DetachedConversationsAsking;
class DetachedConversationsReading;
class DoSomethingForMe;
class Favorites;
class FavoritesAsking;
class FavoritesReading;
class FavoriteReconnectionAsking;
class FocusRun;
class FocusRunAsking;
class GatewaySessionReading;
class LiveDebugSupport;
class PerformanceSnapshots;
class Preferences;
class PreferencesAsking;
class PreferencesReading;
class ProfileAvatarReading;
struct ReadingFetches;
class ReadingFetchesAsking;
class ReadingIdentity;
class ReadingIdentityAsking;
class ReadingViewRecords;
class ReadingViewRecordsAsking;
class ReadingViewRecordsReading;
class ReadingPaths;
class ReadingPathOpening;
class RemoteControlRequests;
class SavedServers;
class SavedServersAsking;
class SavedServersReading;
class ServerConnections;
class ServerConnectionsAsking;
class ServerConnectionsReading;
class SessionCreation;
class SessionCreationAsking;
class SessionCreationReading;
class SessionDirectory;
class SessionDiscoveryReading;
class SessionDiscovery;
class SessionDiscoveryAsking;
class SessionGroupChanges;
class SessionGroups;
class SessionLabelsReading;
class SessionNotifications;
class SessionNotificationsAsking;
class SessionRecovery;
class SessionRecoveryAsking;
class SessionRecoveryReading;
class SessionTitles;
class SessionTitlesAsking;
class SessionTitlesReading;
class SessionViewing;
class SessionViewingAsking;
class SessionViewingReading;
class SessionWindows;
class SessionWindowsAsking;
class SessionWindowsReading;
class SignInOpening;
class StaleSnapshots;
class StaleSnapshotsReading;
class StatusSampling;
class StatusSamplingReading;
class Steering;
class SteeringAsking;
class SteeringReading;
class SteeringTriggers;
class SteeringTriggersAsking;
class SteeringTriggersReading;
class StorageNotices;
class TokenAccounts;
class TokenAccountsAsking;
class TokenAccountsReading;
class WorkspaceList;
class WorkspaceListAsking;
class WorkspaceListReading;
} // namespace pelicarte

namespace pelicarte::testing {

class FakeLiveDebugSession;

// An application model over in-memory stores, with its defaults in INI files and its support
// folder ($XDG_DATA_HOME) in a temporary folder, a fixed clock, a log of its own and recovery
// events that only the test raises. It names the model and its dependencies without defining them:
// a test that reads services needs neither header, one that sets dependencies includes
// AppModelDependencies.h, and one that uses more of the model AppModel.h.
class AppModelFixture {
    // First, so that it goes last: the model and its defaults write into it while they close.
    QTemporaryDir m_folder;
    std::unique_ptr<AppModelDependencies> m_dependencies;

public:
    AppModelFixture();
    ~AppModelFixture();
    AppModelFixture(const AppModelFixture&) = delete;
    AppModelFixture& operator=(const AppModelFixture&) = delete;

    // The standard defaults (also the theme and preference defaults) open at the first model.
    AppModel& make();

    // Models made from now on read the real time instead of now, as tests of real servers need.
    void useWallClock();
    // Destroys the newest model, as a run's end does.
    void closeModel();

    // The services of the newest model, named as the model names them, so that the fixture also
    // serves as the holder the panes' service templates read.
    const SessionDiscoveryReading& sessionDirectory() const;
    SessionDirectory& sessionDirectoryService() const;
    const SavedServersReading& savedServers() const;
    SavedServersAsking& savedServersAsking() const;
    SavedServers& savedServersService() const;
    const StaleSnapshotsReading& staleSnapshots() const;
    StaleSnapshots& staleSnapshotsService() const;
    const WorkspaceListReading& workspaceList() const;
    WorkspaceListAsking& workspaceListAsking() const;
    WorkspaceList& workspaceListService() const;
    const FavoritesReading& favorites() const;
    FavoritesAsking& favoritesAsking() const;
    Favorites& favoritesService() const;
    const CurationReading& curation() const;
    CurationAsking& curationAsking() const;
    Curation& curationService() const;
    const DetachedConversationsReading& detachedConversations() const;
    DetachedConversationsAsking& detachedConversationsAsking() const;
    DetachedConversations& detachedConversationsService() const;
    const DetachedAssistsReading& detachedAssists() const;
    DetachedAssistsAsking& detachedAssistsAsking() const;
    DetachedAssists& detachedAssistsService() const;
    const SteeringTriggersReading& steeringTriggers() const;
    SteeringTriggersAsking& steeringTriggersAsking() const;
    SteeringTriggers& steeringTriggersService() const;
    const ServerConnectionsReading& serverConnections() const;
    ServerConnectionsAsking& serverConnectionsAsking() const;
    ServerConnections& serverConnectionsService() const;
    const StatusSamplingReading& statusSampling() const;
    StatusSampling& statusSamplingService() const;
    const SessionTitlesReading& sessionTitles() const;
    SessionTitlesAsking& sessionTitlesAsking() const;
    SessionTitles& sessionTitlesService() const;
    const SessionWindowsReading& sessionWindows() const;
    SessionWindowsAsking& sessionWindowsAsking() const;
    SessionWindows& sessionWindowsService() const;
    const AccountResumeReading& accountResume() const;
    AccountResumeAsking& accountResumeAsking() const;
    AccountResume& accountResumeService() const;
    const DeviceKeyService& deviceKey() const;
    const ProfileAvatarReading& profileAvatar() const;
    const CredentialGateReading& credentialGate() const;
    CredentialGateAsking& credentialGateAsking() const;
    SessionDiscoveryAsking& sessionDiscoveryAsking() const;
    SessionDiscovery& sessionDiscoveryService() const;
    BackgroundWork& backgroundWork() const;
    PerformanceSnapshots& performanceSnapshots() const;
    StorageNotices& storageNotices() const;
    SessionNotifications& sessionNotifications() const;
    SessionNotificationsAsking& sessionNotificationsAsking() const;
    const SteeringReading& steering() const;
    SteeringAsking& steeringAsking() const;
    Steering& steeringService() const;
    const PreferencesReading& preferences() const;
    PreferencesAsking& preferencesAsking() const;
    Preferences& preferencesService() const;
    const SessionCreationReading& sessionCreation() const;
    SessionCreationAsking& sessionCreationAsking() const;
    SessionCreation& sessionCreationService() const;
    const SessionLabelsReading& sessionLabels() const;
    const SessionGroups& sessionGroups() const;
    const SessionGroupChanges& sessionGroupChanges() const;
    const SessionRecoveryReading& sessionRecovery() const;
    SessionRecoveryAsking& sessionRecoveryAsking() const;
    SessionRecovery& sessionRecoveryService() const;
    FavoriteReconnectionAsking& favoriteReconnection() const;
    const TokenAccountsReading& tokenAccounts() const;
    TokenAccountsAsking& tokenAccountsAsking() const;
    TokenAccounts& tokenAccountsService() const;
    RemoteControlRequests& remoteControl() const;
    const SessionViewingReading& sessionViewing() const;
    SessionViewingAsking& sessionViewingAsking() const;
    SessionViewing& sessionViewingService() const;
    DoSomethingForMe& doSomethingForMe() const;
    AgentCommands& agentCommands() const;
    AgentCommandsAsking& agentCommandsAsking() const;
    FocusRunAsking& focusRun() const;
    FocusRun& focusRunService() const;
    const ReadingViewRecordsReading& readingViewRecords() const;
    ReadingViewRecordsAsking& readingViewRecordsAsking() const;
    ReadingViewRecords& readingViewRecordsService() const;
    ReadingIdentity& readingIdentity() const;
    ReadingIdentityAsking& readingIdentityAsking() const;
    ReadingPaths& readingPaths() const;
    ReadingPathOpening& readingPathOpening() const;
    ReadingFetches& readingFetches() const;
    ReadingFetchesAsking& readingFetchesAsking() const;
    LiveDebugSupport& liveDebugSupport() const;
    std::shared_ptr<const GatewaySessionReading> gatewaySession() const;
    SignInOpening& signInOpening() const;
    // The standard defaults, open from the first model on.
    const std::shared_ptr<DefaultsStore>& standardDefaults() const;
    QCoro::Task<void> bootstrap() const;

    // Writes the standard defaults file as an earlier run would have, before any model opens it:
    // values are read back from the INI text, not from QSettings' in-process cache.
    void seedStandard(const std::function<void(QSettings&)>& write);

    QString standardPath() const { return m_folder.filePath(QStringLiteral("standard.ini")); }
    QString dataHome() const { return m_folder.filePath(QStringLiteral("data")); }
    // The standard defaults file as written so far, read afresh.
    std::unique_ptr<QSettings> writtenStandard() const;

    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // Tells now, for the views a test builds beside the model.
    const FollowedClock nowClock{now};
    std::shared_ptr<InMemoryServerStore> servers = std::make_shared<InMemoryServerStore>();
    std::shared_ptr<InMemoryWorkspaceStore> workspaces = std::make_shared<InMemoryWorkspaceStore>();
    std::shared_ptr<InMemorySecretStore> secretStore = std::make_shared<InMemorySecretStore>();
    DiagnosticLog log{500, std::nullopt, 1};
    // The owner says yes without a dialog, which would outlive the test and cover the windows of
    // later ones; tests of the prompt put their own answer here.
    std::function<QCoro::Task<bool>(QString)> ownerAuthorization =
        [](QString) -> QCoro::Task<bool> { co_return true; };
    std::shared_ptr<RecoveryTriggerSources> recoveryTriggers =
        std::make_shared<RecoveryTriggerSources>();
    // The model's gateway session, over fakes of what it keeps across launches and who issues
    // its keys.
    IsolatedGatewaySession gateway;
    AppModelDependencies& dependencies;
    std::unique_ptr<AppModel> model;
    // The live-debug session of the newest model.
    FakeLiveDebugSession* liveDebug = nullptr;

private:
    void openStandardDefaults();

    int m_seeds = 0;
    QByteArray m_previousDataHome;
};

// Runs the model's bootstrap, then waits for the device key's line, which it publishes once the
// key was ensured off the GUI thread.
void bootstrapUntilTheDeviceKey(AppModel& model);

// A saved server named name, at "<name>.example":22.
Server namedServer(const QString& name);

// The saved servers' list and hidden ids, set and read as most tests do: a test that does nothing
// else with the service then need not include its header.
void saveServers(SavedServers& saved, QList<Server> servers);
// One write of a changed copy of the list.
void editSavedServers(SavedServers& saved, const std::function<void(QList<Server>&)>& edit);
const QList<Server>& savedServerList(const SavedServersReading& saved);
void hideServers(SavedServers& saved, QSet<QUuid> serverIds);
const QSet<QUuid>& hiddenServers(const SavedServersReading& saved);
// The favourites' lists as a launch reads them: written to the stores the newest model was made
// with, then loaded, both lists at once.
void showStarred(AppModelFixture& fixture, const QList<StarredSession>& stars);
void showRecentlyUsed(AppModelFixture& fixture, const QList<RecentlyUsedSession>& recents);
// Pauses the server's automatic retries as three rejected logins in a row do.
void pauseRetries(ServerConnections& connections, const QUuid& serverId);
// A connection attempt of the server that ends connected.
void publishConnected(ServerConnections& connections, const QUuid& serverId);

// The messages the log holds in category, oldest first.
QStringList logMessages(const DiagnosticLog& log, const QString& category);

} // namespace pelicarte::testing
