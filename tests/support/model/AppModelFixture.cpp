/*
 * Wires an application model to stores, a clock, a log and an owner's answer that the test holds
 * itself, so that it can prepare what the model reads and inspect what it wrote. The constructor
 * fills the dependencies and redirects the data folder, make() opens the defaults and builds a
 * model from them, and the accessors forward to whichever model is newest. Dependencies and seeded
 * defaults therefore have to be set before make(), and services asked for after it. The free
 * functions at the end bring single services into states that many tests start from.
 */
#include "support/model/AppModelFixture.h"

#include "FakeLiveDebugSession.h"
#include "FakeLiveDebugSessions.h"

#include "PelicarteCore/model/SystemClock.h"
#include "PelicarteKit/account/DeviceKeyService.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"

#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/persistence/RecentlyUsedStore.h"
#include "PelicarteCore/persistence/StarredSessionsStore.h"
#include "PelicarteCore/ssh/DeviceKeyFolder.h"

#include "support/FollowedClock.h"
#include "support/WaitUntil.h"
#include "support/model/AnsweringOwner.h"

#include <QFile>

#include <gtest/gtest.h>

namespace pelicarte::testing {

// The dependencies reference binds to what m_dependencies owns, so that pointer has to be
// declared, and thereby initialised, before it. The old XDG_DATA_HOME is read here because the
// body overwrites it.
AppModelFixture::AppModelFixture()
    : m_dependencies(std::make_unique<AppModelDependencies>()), dependencies(*m_dependencies),
      m_previousDataHome(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", m_folder.filePath(QStringLiteral("data")).toUtf8());
    // The model shares these stores with the fixture's public members: a test fills servers or
    // reads workspaces directly, and a second model finds what the first one saved.
    dependencies.serverStore = servers;
    dependencies.workspaceStore = workspaces;
    // These two have no member of their own; showStarred() and showRecentlyUsed() reach them
    // through dependencies.
    dependencies.starredSessionsStore = std::make_shared<InMemoryStarredSessionsStore>();
    dependencies.recentlyUsedStore = std::make_shared<InMemoryRecentlyUsedStore>();
    dependencies.secretStore = secretStore;
    dependencies.knownHosts = std::make_shared<InMemoryKnownHostsStore>();
    dependencies.gatewaySession = gateway.session();
    dependencies.deviceKeyFileStore =
        std::make_shared<DeviceKeyFolder>(m_folder.filePath(QStringLiteral("key")));
    dependencies.clock = std::make_shared<FollowedClock>(now);
    // A plain pointer to a member, so no model may outlive the fixture that made it.
    dependencies.diagnosticLog = &log;
    // AnsweringOwner keeps a reference to the member, not a copy, so a test can assign another
    // answer even after make() and the next question gets it. The member's type must stay exactly
    // AnsweringOwner::Answer: another callable type would be converted to a temporary, and the
    // reference would dangle.
    dependencies.ownerAuthorization = std::make_shared<AnsweringOwner>(ownerAuthorization);
    // The tests run as root, which the stored-credential gate would let through unasked; the
    // model takes itself for an ordinary user unless a test says otherwise.
    dependencies.effectiveUserId = 1000;
    // Shared as well, so the test raises events on the same object the model was given.
    dependencies.recoveryTriggers = recoveryTriggers;
    dependencies.liveDebugSessionFactory = std::make_shared<FakeLiveDebugSessions>(liveDebug);
}

// The model goes first, while XDG_DATA_HOME still names the temporary folder; with the two lines
// swapped, anything it writes while closing could land in the real data folder. A variable that
// was unset before comes back empty, which the XDG base directory specification treats alike.
AppModelFixture::~AppModelFixture() {
    closeModel();
    qputenv("XDG_DATA_HOME", m_previousDataHome);
}

// The new model is built before the assignment destroys the old one, so for a moment both exist
// over the same stores. A test that plays a relaunch calls closeModel() first, so that the old
// model has finished before the next one reads. The returned reference holds until the next make()
// or closeModel().
AppModel& AppModelFixture::make() {
    // Has to come before the model is built, since the model takes its defaults from the
    // dependencies.
    openStandardDefaults();
    model = std::make_unique<AppModel>(dependencies);
    return *model;
}

// Swaps the clock in the dependencies only: nowClock goes on telling the fixed time, so a view
// built with it no longer agrees with the model's clock.
void AppModelFixture::useWallClock() {
    dependencies.clock = std::make_shared<SystemClock>();
}

// Does nothing when there is no model, so the destructor can call it after a test already has.
// Until the next make() the accessors that go through model must not be used, as they would
// dereference a null pointer.
void AppModelFixture::closeModel() {
    model.reset();
}

// Opens the file once. Later models share the same store object, and a store that a test put into
// the dependencies beforehand is kept.
void AppModelFixture::openStandardDefaults() {
    if (!dependencies.standardDefaults)
        dependencies.standardDefaults = DefaultsStore::inFile(standardPath());
}

// Like the forwarding accessors that follow, this looks the model up at each call, so the same
// call answers from the new model after another make(). They can be const and still hand out
// changeable services, because a const unique_ptr does not make what it points to const.
const SessionDiscoveryReading& AppModelFixture::sessionDirectory() const {
    return model->sessionDirectory();
}
SessionDirectory& AppModelFixture::sessionDirectoryService() const {
    return model->sessionDirectoryService();
}
const SavedServersReading& AppModelFixture::savedServers() const {
    return model->savedServers();
}

SavedServersAsking& AppModelFixture::savedServersAsking() const {
    return model->savedServersAsking();
}

SavedServers& AppModelFixture::savedServersService() const {
    return model->savedServersService();
}
const StaleSnapshotsReading& AppModelFixture::staleSnapshots() const {
    return model->staleSnapshots();
}
StaleSnapshots& AppModelFixture::staleSnapshotsService() const {
    return model->staleSnapshotsService();
}
const WorkspaceListReading& AppModelFixture::workspaceList() const {
    return model->workspaceList();
}
WorkspaceListAsking& AppModelFixture::workspaceListAsking() const {
    return model->workspaceListAsking();
}
WorkspaceList& AppModelFixture::workspaceListService() const {
    return model->workspaceListService();
}
const FavoritesReading& AppModelFixture::favorites() const {
    return model->favorites();
}
Favorites& AppModelFixture::favoritesService() const {
    return model->favoritesService();
}
FavoritesAsking& AppModelFixture::favoritesAsking() const {
    return model->favoritesAsking();
}
const CurationReading& AppModelFixture::curation() const {
    return model->curation();
}
CurationAsking& AppModelFixture::curationAsking() const {
    return model->curationAsking();
}
Curation& AppModelFixture::curationService() const {
    return model->curationService();
}
const DetachedAssistsReading& AppModelFixture::detachedAssists() const {
    return model->detachedAssists();
}

DetachedAssistsAsking& AppModelFixture::detachedAssistsAsking() const {
    return model->detachedAssistsAsking();
}

DetachedAssists& AppModelFixture::detachedAssistsService() const {
    return model->detachedAssistsService();
}
const DetachedConversationsReading& AppModelFixture::detachedConversations() const {
    return model->detachedConversations();
}

DetachedConversationsAsking& AppModelFixture::detachedConversationsAsking() const {
    return model->detachedConversationsAsking();
}

DetachedConversations& AppModelFixture::detachedConversationsService() const {
    return model->detachedConversationsService();
}
const SteeringTriggersReading& AppModelFixture::steeringTriggers() const {
    return model->steeringTriggers();
}
SteeringTriggersAsking& AppModelFixture::steeringTriggersAsking() const {
    return model->steeringTriggersAsking();
}
SteeringTriggers& AppModelFixture::steeringTriggersService() const {
    return model->steeringTriggersService();
}
const ServerConnectionsReading& AppModelFixture::serverConnections() const {
    return model->serverConnections();
}

ServerConnectionsAsking& AppModelFixture::serverConnectionsAsking() const {
    return model->serverConnectionsAsking();
}

ServerConnections& AppModelFixture::serverConnectionsService() const {
    return model->serverConnectionsService();
}
const StatusSamplingReading& AppModelFixture::statusSampling() const {
    return model->statusSampling();
}

StatusSampling& AppModelFixture::statusSamplingService() const {
    return model->statusSamplingService();
}
const SessionTitlesReading& AppModelFixture::sessionTitles() const {
    return model->sessionTitles();
}
SessionTitlesAsking& AppModelFixture::sessionTitlesAsking() const {
    return model->sessionTitlesAsking();
}
SessionTitles& AppModelFixture::sessionTitlesService() const {
    return model->sessionTitlesService();
}
const SessionWindowsReading& AppModelFixture::sessionWindows() const {
    return model->sessionWindows();
}
SessionWindowsAsking& AppModelFixture::sessionWindowsAsking() const {
    return model->sessionWindowsAsking();
}
SessionWindows& AppModelFixture::sessionWindowsService() const {
    return model->sessionWindowsService();
}
const AccountResumeReading& AppModelFixture::accountResume() const {
    return model->accountResume();
}

AccountResumeAsking& AppModelFixture::accountResumeAsking() const {
    return model->accountResumeAsking();
}

AccountResume& AppModelFixture::accountResumeService() const {
    return model->accountResumeService();
}
const DeviceKeyService& AppModelFixture::deviceKey() const {
    return model->deviceKey();
}
const ProfileAvatarReading& AppModelFixture::profileAvatar() const {
    return model->profileAvatar();
}
const CredentialGateReading& AppModelFixture::credentialGate() const {
    return model->credentialGate();
}
CredentialGateAsking& AppModelFixture::credentialGateAsking() const {
    return model->credentialGateAsking();
}
SessionDiscoveryAsking& AppModelFixture::sessionDiscoveryAsking() const {
    return model->sessionDiscoveryAsking();
}

SessionDiscovery& AppModelFixture::sessionDiscoveryService() const {
    return model->sessionDiscoveryService();
}
BackgroundWork& AppModelFixture::backgroundWork() const {
    return model->backgroundWork();
}
PerformanceSnapshots& AppModelFixture::performanceSnapshots() const {
    return model->performanceSnapshots();
}
// The model's name for this differs: it is storageNoticesService() there.
StorageNotices& AppModelFixture::storageNotices() const {
    return model->storageNoticesService();
}
SessionNotifications& AppModelFixture::sessionNotifications() const {
    return model->sessionNotifications();
}
SessionNotificationsAsking& AppModelFixture::sessionNotificationsAsking() const {
    return model->sessionNotificationsAsking();
}
const SteeringReading& AppModelFixture::steering() const {
    return model->steering();
}
SteeringAsking& AppModelFixture::steeringAsking() const {
    return model->steeringAsking();
}
Steering& AppModelFixture::steeringService() const {
    return model->steeringService();
}
const PreferencesReading& AppModelFixture::preferences() const {
    return model->preferences();
}
PreferencesAsking& AppModelFixture::preferencesAsking() const {
    return model->preferencesAsking();
}
Preferences& AppModelFixture::preferencesService() const {
    return model->preferencesService();
}
const SessionCreationReading& AppModelFixture::sessionCreation() const {
    return model->sessionCreation();
}

SessionCreationAsking& AppModelFixture::sessionCreationAsking() const {
    return model->sessionCreationAsking();
}

SessionCreation& AppModelFixture::sessionCreationService() const {
    return model->sessionCreationService();
}
const SessionLabelsReading& AppModelFixture::sessionLabels() const {
    return model->sessionLabels();
}
// Forwards to the model's sessionGroupsService(), but hands it out as const; changes go through
// sessionGroupChanges().
const SessionGroups& AppModelFixture::sessionGroups() const {
    return model->sessionGroupsService();
}
const SessionGroupChanges& AppModelFixture::sessionGroupChanges() const {
    return model->sessionGroupChanges();
}
const SessionRecoveryReading& AppModelFixture::sessionRecovery() const {
    return model->sessionRecovery();
}

SessionRecoveryAsking& AppModelFixture::sessionRecoveryAsking() const {
    return model->sessionRecoveryAsking();
}

SessionRecovery& AppModelFixture::sessionRecoveryService() const {
    return model->sessionRecoveryService();
}
FavoriteReconnectionAsking& AppModelFixture::favoriteReconnection() const {
    return model->favoriteReconnection();
}
const TokenAccountsReading& AppModelFixture::tokenAccounts() const {
    return model->tokenAccounts();
}

TokenAccountsAsking& AppModelFixture::tokenAccountsAsking() const {
    return model->tokenAccountsAsking();
}

TokenAccounts& AppModelFixture::tokenAccountsService() const {
    return model->tokenAccountsService();
}
RemoteControlRequests& AppModelFixture::remoteControl() const {
    return model->remoteControl();
}
const SessionViewingReading& AppModelFixture::sessionViewing() const {
    return model->sessionViewing();
}
SessionViewingAsking& AppModelFixture::sessionViewingAsking() const {
    return model->sessionViewingAsking();
}
SessionViewing& AppModelFixture::sessionViewingService() const {
    return model->sessionViewingService();
}
DoSomethingForMe& AppModelFixture::doSomethingForMe() const {
    return model->doSomethingForMe();
}
AgentCommands& AppModelFixture::agentCommands() const {
    return model->agentCommands();
}
AgentCommandsAsking& AppModelFixture::agentCommandsAsking() const {
    return model->agentCommandsAsking();
}
// Here the plain name gives the asking side, unlike steering() or preferences(), whose plain names
// give the reading side.
FocusRunAsking& AppModelFixture::focusRun() const {
    return model->focusRun();
}
FocusRun& AppModelFixture::focusRunService() const {
    return model->focusRunService();
}
const ReadingViewRecordsReading& AppModelFixture::readingViewRecords() const {
    return model->readingViewRecords();
}
ReadingViewRecordsAsking& AppModelFixture::readingViewRecordsAsking() const {
    return model->readingViewRecordsAsking();
}
ReadingViewRecords& AppModelFixture::readingViewRecordsService() const {
    return model->readingViewRecordsService();
}
ReadingIdentity& AppModelFixture::readingIdentity() const {
    return model->readingIdentity();
}
ReadingIdentityAsking& AppModelFixture::readingIdentityAsking() const {
    return model->readingIdentityAsking();
}
ReadingPaths& AppModelFixture::readingPaths() const {
    return model->readingPaths();
}
ReadingPathOpening& AppModelFixture::readingPathOpening() const {
    return model->readingPathOpening();
}
ReadingFetches& AppModelFixture::readingFetches() const {
    return model->readingFetches();
}
ReadingFetchesAsking& AppModelFixture::readingFetchesAsking() const {
    return model->readingFetchesAsking();
}
LiveDebugSupport& AppModelFixture::liveDebugSupport() const {
    return model->liveDebugSupport();
}

// Read from the dependencies, not the model, so it also answers before the first make() and after
// closeModel().
std::shared_ptr<const GatewaySessionReading> AppModelFixture::gatewaySession() const {
    return dependencies.gatewaySession;
}
SignInOpening& AppModelFixture::signInOpening() const {
    return model->signInOpening();
}

// Null until the first make(), unless the test supplied a store of its own. It stays open after
// closeModel(), since the dependencies hold it.
const std::shared_ptr<DefaultsStore>& AppModelFixture::standardDefaults() const {
    return dependencies.standardDefaults;
}

// The end of the bootstrap task is not enough, because the key's line may come later; waitUntil()
// keeps the event loop running so that it can arrive.
void bootstrapUntilTheDeviceKey(AppModel& model) {
    runTask(model.bootstrap());
    // EXPECT rather than ASSERT: after five seconds without a line the failure is recorded, yet
    // the function returns and the test goes on.
    EXPECT_TRUE(
        waitUntil([&] { return !model.deviceKey().publicKeyOpenSSH().get().isEmpty(); }, 5000))
        << "the device key's line was not published";
}

// Hands back the model's task without waiting for it, so a test can look at the model while the
// start is still under way.
QCoro::Task<void> AppModelFixture::bootstrap() const {
    return model->bootstrap();
}

// Replaces the whole file: a second seeding drops the values of the first instead of adding to
// them. Once a model has opened the defaults it is too late, as the open store is not told of the
// new file.
void AppModelFixture::seedStandard(const std::function<void(QSettings&)>& write) {
    // A new name for each seeding, seed-1.ini and then seed-2.ini, so that write starts from empty
    // settings rather than from those of the seeding before.
    const QString scratch = m_folder.filePath(QStringLiteral("seed-%1.ini").arg(++m_seeds));
    {
        // The inner block matters: QSettings writes pending values when it is destroyed, so the
        // file is complete before it is copied.
        QSettings settings(scratch, QSettings::IniFormat);
        write(settings);
    }
    // QFile::copy() refuses to overwrite, so without the removal a second seeding would leave the
    // old file in place.
    QFile::remove(standardPath());
    QFile::copy(scratch, standardPath());
}

// Needs open defaults, so a make() must have come first. The sync comes before the reading because
// values may still be waiting in memory. The result is a pointer because QSettings, a QObject,
// cannot be copied.
std::unique_ptr<QSettings> AppModelFixture::writtenStandard() const {
    dependencies.standardDefaults->sync();
    return std::make_unique<QSettings>(standardPath(), QSettings::IniFormat);
}

// Both ids are new at each call, so two servers made with the same name are still different
// servers; keep the returned value to refer to it later. "Alpha" gets the hostname
// "alpha.example", with only the hostname in lower case.
Server namedServer(const QString& name) {
    Server server;
    server.id = QUuid::createUuid();
    server.lifetimeToken = QUuid::createUuid();
    server.displayName = name;
    server.hostname = name.toLower() + QStringLiteral(".example");
    server.port = 22;
    return server;
}

// The given list takes the place of the saved one, so servers missing from it are gone;
// editSavedServers() is for changing a few and keeping the rest.
void saveServers(SavedServers& saved, QList<Server> servers) {
    saved.replaceServers(std::move(servers));
}

void editSavedServers(SavedServers& saved, const std::function<void(QList<Server>&)>& edit) {
    // A copy, so edit can add, remove and change freely while the service still holds the old
    // list, and the service gets the result in one piece.
    QList<Server> servers = saved.servers().get();
    edit(servers);
    saved.replaceServers(std::move(servers));
}

// Returns a reference, so a test that compares before and after a change has to copy the list
// first.
const QList<Server>& savedServerList(const SavedServersReading& saved) {
    return saved.servers().get();
}

// Makes the hidden set exactly serverIds, not an addition to it. With A and B hidden and B and C
// asked for, the first loop shows A again and the second hides B and C. An empty set shows every
// server.
void hideServers(SavedServers& saved, QSet<QUuid> serverIds) {
    // Held as a copy, since the calls in the loop change the service's own set while this one is
    // being walked.
    const QSet<QUuid> hidden = saved.hiddenServerIds().get();
    for (const QUuid& id : hidden)
        if (!serverIds.contains(id))
            saved.setServerHidden(id, false);
    for (const QUuid& id : serverIds)
        saved.setServerHidden(id, true);
}

const QSet<QUuid>& hiddenServers(const SavedServersReading& saved) {
    return saved.hiddenServerIds().get();
}

// Needs a model, and saves before it loads, as the service reads from the store. The load covers
// both lists, so recently used sessions are also read again from their store.
void showStarred(AppModelFixture& fixture, const QList<StarredSession>& stars) {
    fixture.dependencies.starredSessionsStore->saveAll(stars);
    fixture.favoritesService().loadStoredLists();
}

// The counterpart for the other store; stars saved earlier are still in theirs and come back with
// the same load.
void showRecentlyUsed(AppModelFixture& fixture, const QList<RecentlyUsedSession>& recents) {
    fixture.dependencies.recentlyUsedStore->saveAll(recents);
    fixture.favoritesService().loadStoredLists();
}

// Only reports outcomes to the service; no login is tried. The rejections have to come in a row,
// so a test should not report another outcome for this server in between.
void pauseRetries(ServerConnections& connections, const QUuid& serverId) {
    for (int rejected = 0; rejected < 3; ++rejected)
        connections.noteConnectOutcome(serverId, ConnectionFailureCategory::authenticationFailed);
}

// Goes through the service's own begin and finish instead of setting a state, without opening a
// connection here. The attempt returned by the first call has to be handed to the second, which is
// how the service knows what is being finished.
void publishConnected(ServerConnections& connections, const QUuid& serverId) {
    const ConnectionStateAttempt attempt =
        connections.beginConnectionStateAttempt(serverId, SessionWriteSource::unspecified);
    connections.finishConnectionStateAttempt(attempt, ConnectionState::connected(serverId));
}

// Keeps the order of the snapshot and compares the category exactly, case included. A category
// without entries gives an empty list, so a test can compare the result directly with the messages
// it expects.
QStringList logMessages(const DiagnosticLog& log, const QString& category) {
    QStringList messages;
    for (const DiagnosticEntry& entry : log.snapshot())
        if (entry.category == category)
            messages.append(entry.message);
    return messages;
}

} // namespace pelicarte::testing
