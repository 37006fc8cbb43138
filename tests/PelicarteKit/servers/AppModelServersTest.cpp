/*
 * These tests cover what happens to the model when the saved server list changes: deleting a
 * server, choosing the default, and saving with and without errors. The fixture class puts two
 * store doubles into the model's dependencies, one that records secret deletions and one that can
 * be told to fail, and keeps pointers to both so a test can inspect them afterwards. A test fills
 * the model through its services, makes one change through the saved servers service, and compares
 * the published values with the stores. Secret deletions arrive from a worker thread, so they are
 * waited for and read under a lock.
 */
#include "../model/CallLog.h"
#include "../model/SampledPanes.h"
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/instructions/AgentInstructionFiles.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/storage/StorageNotices.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/RunTask.h"
#include "support/WaitUntil.h"
#include "support/model/AppModelFixture.h"
#include "support/model/DetachedListing.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"
#include <QMutex>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::CallLog;
using pelicarte::testing::listDetachedRoster;
using pelicarte::testing::noteSampled;
using pelicarte::testing::remembersTail;
using pelicarte::testing::runTask;
using pelicarte::testing::savedServerList;
using pelicarte::testing::saveServers;
using pelicarte::testing::waitUntil;

namespace app_model_servers_test {

// The server's entries in the published state and the check's generation and settled state.
std::array<bool, 3> remembersInstructionCheck(const AgentInstructionFiles& files,
                                              const QUuid& serverId) {
    // Only the presence of the key is looked at, so a check counts as remembered whatever its
    // result was. The order of the three flags matters to the callers, which compare whole arrays.
    return {files.agentInstructionReadinessByServerId().get().contains(serverId),
            files.agentInstructionReadinessGenerationByServerId().contains(serverId),
            files.agentInstructionReadinessStableByServerId().contains(serverId)};
}

// The in-memory secret store, remembering every deletion asked of it.
class RecordingSecretStore final : public SecretStoring {
public:
    void save(const QByteArray& data, const QString& account) override {
        m_items.save(data, account);
    }
    std::optional<QByteArray> load(const QString& account) override {
        return m_items.load(account);
    }
    // From the model's worker thread.
    void remove(const QString& account) override {
        // The test thread polls removed() while the worker appends here, so the list needs the
        // lock on both sides.
        const QMutexLocker locker(&m_lock);
        m_removed.append(account);
        m_items.remove(account);
    }
    // Returns a copy made under the lock, so the caller can compare or print it while further
    // deletions arrive.
    QStringList removed() const {
        const QMutexLocker locker(&m_lock);
        return m_removed;
    }

private:
    // Mutable because removed() is const and still has to lock it.
    mutable QMutex m_lock;
    QStringList m_removed;
    InMemorySecretStore m_items;
};

// Behaves as the plain in-memory store until a test sets failing, and can be switched back within
// the same test.
class FailableServerStore final : public InMemoryServerStore {
public:
    void saveAll(const QList<Server>& servers) override {
        // Throwing before the base class is called leaves the previously stored list as it was.
        // The exception's text turns up in the save error that a test below expects.
        if (failing)
            throw std::runtime_error("disk full");
        InMemoryServerStore::saveAll(servers);
    }
    bool failing = false;
};

// A model that records its rebuilds of the detached roster, over a secret store that records
// deletions and a server store that can fail.
class AppModelServersTest : public ::testing::Test {
protected:
    // Runs after all members are initialised, so the fixture and both stores exist, and before any
    // test body, so every model built by make() gets these stores.
    AppModelServersTest() {
        fixture.dependencies.secretStore = secretStore;
        fixture.dependencies.serverStore = store;
    }

    AppModel& make() { return CallLog::make(fixture, log); }

    // Each call gives a fresh id and lifetime token, so two servers never match each other even
    // under the same name.
    static Server server(const QString& name, bool isDefault = false) {
        Server s;
        s.id = QUuid::createUuid();
        s.lifetimeToken = QUuid::createUuid();
        s.displayName = name;
        s.hostname = name + QStringLiteral(".example");
        s.port = 22;
        s.username = QStringLiteral("me");
        // All servers made here sign in with the one shared device key account, which is why
        // deleting one of them must not remove that account.
        s.authMethod =
            ServerAuthMethod::deviceKey(QString::fromLatin1(SecretStoring::deviceKeyAccount));
        s.isDefault = isDefault;
        return s;
    }

    AppModelFixture fixture;
    const std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<RecordingSecretStore> secretStore = std::make_shared<RecordingSecretStore>();
    std::shared_ptr<FailableServerStore> store = std::make_shared<FailableServerStore>();
};

TEST_F(AppModelServersTest, DeletingForgetsTheServersStateAndSecretStoreAccountsOnly) {
    AppModel& model = make();
    const Server gone = server(QStringLiteral("gone"));
    const Server kept = server(QStringLiteral("kept"));
    // The check of a server not saved yet settles at once, and is remembered.
    for (const Server& each : {gone, kept})
        runTask(model.agentInstructionFilesService().refreshAgentInstructionReadiness(each.id));
    // This has to come after the readiness checks above, which settle at once only while the ids
    // are not yet saved.
    saveServers(model.savedServersService(), {gone, kept});
    secretStore->save("device", QString::fromLatin1(SecretStoring::deviceKeyAccount));
    // Per-server account names are built on the id in upper case without braces, while QUuid
    // prints lower case. An id printed as {ab12...} gives accounts starting with AB12.
    const QString id = gone.id.toString(QUuid::WithoutBraces).toUpper();

    WorkspaceItem item;
    item.id = QUuid::createUuid();
    item.serverId = gone.id;
    item.tmuxSessionName = QStringLiteral("s");
    Workspace holder;
    holder.id = QUuid::createUuid();
    holder.items = {item};
    QList<Workspace> list = model.workspaceList().workspaces().get();
    // Appended to whatever the model already holds, so the check at the end can find this
    // workspace with last().
    list.append(holder);
    model.workspaceListService().replaceWorkspaces(list);
    showStarred(fixture, {StarredSession{gone.id, QStringLiteral("s"), {}, fixture.now}});
    const SessionStateKey goneKey{gone.id, QStringLiteral("s"), {}};
    TmuxSession listed;
    listed.name = QStringLiteral("s");
    // Both servers list a session with the same name, so only the server id tells their state
    // apart. A cleanup that matched by session name would take the kept server's state with it.
    pelicarte::testing::listSessions(model.sessionDirectoryService(),
                                     {{gone.id, {listed}}, {kept.id, {listed}}});
    model.sessionDirectoryService().noteDeputyCards(gone.id, {DeputyDirectoryCard{}});
    // A roster row the rebuild drops with the server's listing.
    listDetachedRoster(model.detachedConversationsService(),
                       {DetachedConversationRef{gone.id, {}}});
    model.detachedConversationsService().noteParentLinks(gone.id, {});
    // Makes sure there is a roster row to lose. Without it the check for an empty roster after the
    // deletion would prove nothing.
    ASSERT_EQ(model.detachedConversationsService().detachedClaudeSessions().get().size(), 1);
    // Both servers are paused so that the set left afterwards shows one entry removed and the
    // other untouched.
    pelicarte::testing::pauseRetries(model.serverConnectionsService(), gone.id);
    pelicarte::testing::pauseRetries(model.serverConnectionsService(), kept.id);
    pelicarte::testing::SampledValues(model.statusSamplingService())
        .agentKinds({{goneKey, AgentKind::claude}});
    const SessionStateKey keptKey{kept.id, QStringLiteral("s"), {}};
    PaneTail pane;
    pane.sessionName = QStringLiteral("s");
    // Tails are applied for both servers under the same session name, and the checks below expect
    // the sample of the deleted one to go and the other to stay.
    model.statusSamplingService().applyPaneTails({pane}, gone.id);
    model.statusSamplingService().applyPaneTails({pane}, kept.id);
    noteSampled(model, goneKey);
    noteSampled(model, keptKey);

    model.savedServersService().deleteServer(gone.id);

    const QStringList accounts{id + QStringLiteral(".key"), id + QStringLiteral(".password")};
    // The deletions run on the worker thread, so the test waits up to five seconds for them.
    // Comparing the whole list also fixes the order, key before password, and rules out a third
    // account up to that point. On a timeout the accounts removed so far are printed.
    EXPECT_TRUE(waitUntil([&] { return secretStore->removed() == accounts; }, 5000))
        << secretStore->removed().join(' ').toStdString();
    // The shared device key is still there, since the remaining server signs in with it.
    EXPECT_TRUE(secretStore->load(QString::fromLatin1(SecretStoring::deviceKeyAccount)));
    EXPECT_EQ(savedServerList(model.savedServers()), QList<Server>{kept});
    EXPECT_EQ(store->loadAll(), QList<Server>{kept});
    EXPECT_EQ(model.sessionDirectory().sessionsByServerId().get().keys(), QList<QUuid>{kept.id});
    EXPECT_TRUE(model.sessionDirectory().deputyDirectoryCardsByServerId().get().isEmpty());
    EXPECT_TRUE(
        model.detachedConversationsService().detachedClaudeSessionsByServerId().get().isEmpty());
    EXPECT_TRUE(
        model.detachedConversationsService().detachedParentLinksByServerId().get().isEmpty());
    EXPECT_TRUE(model.detachedConversationsService().detachedClaudeSessions().get().isEmpty());
    EXPECT_TRUE(log->calls.isEmpty());
    EXPECT_EQ(model.serverConnectionsService().authRetryPausedServerIds().get(),
              QSet<QUuid>{kept.id});
    EXPECT_FALSE(remembersTail(model, goneKey));
    EXPECT_TRUE(remembersTail(model, keptKey));
    // The deleted server has to lose all three entries and the kept one has to hold all three, so
    // a partial cleanup fails on one of these two checks.
    EXPECT_EQ(remembersInstructionCheck(model.agentInstructionFilesService(), gone.id),
              (std::array{false, false, false}));
    EXPECT_EQ(remembersInstructionCheck(model.agentInstructionFilesService(), kept.id),
              (std::array{true, true, true}));
    EXPECT_FALSE(model.statusSampling().cachedPaneTailSample(goneKey).has_value());
    EXPECT_TRUE(model.statusSampling().cachedPaneTailSample(keptKey).has_value());
    // What the table does not name stays.
    EXPECT_EQ(model.workspaceList().workspaces().get().last().items, QList<WorkspaceItem>{item});
    EXPECT_EQ(model.favorites().starredSessions().get().size(), 1);
    EXPECT_TRUE(model.statusSampling().sessionAgentKinds().get().contains(goneKey));
}

TEST_F(AppModelServersTest, ParentLinksAloneAreForgottenWithoutARebuild) {
    AppModel& model = make();
    const QUuid id = QUuid::createUuid();
    // Only links are noted and no conversation is listed, so forgetting this server changes
    // nothing that the roster shows.
    model.detachedConversationsService().noteParentLinks(
        id, {{QStringLiteral("c"), QStringLiteral("p")}});
    // The spy is created after the setup, so a rebuild caused by noting the links would not be
    // counted.
    const QSignalSpy rebuilds(&model.detachedConversationsService(),
                              &DetachedConversations::rosterRebuilt);
    model.detachedConversationsService().forgetDetachedClaudeSessions(id);
    EXPECT_TRUE(
        model.detachedConversationsService().detachedParentLinksByServerId().get().isEmpty());
    EXPECT_EQ(rebuilds.count(), 0);
}

TEST_F(AppModelServersTest, MakeDefaultMarksExactlyTheNamedServer) {
    AppModel& model = make();
    const Server a = server(QStringLiteral("a"), true);
    const Server b = server(QStringLiteral("b"));
    saveServers(model.savedServersService(), {a, b});
    // Setting the flag on b also has to clear it on a, which started as the default.
    model.savedServersService().makeDefault(b.id);
    EXPECT_FALSE(savedServerList(model.savedServers())[0].isDefault);
    EXPECT_TRUE(savedServerList(model.savedServers())[1].isDefault);
    // An id that matches no server clears the flag everywhere, so the list can end up without a
    // default. That result is saved as well, as the last check shows.
    model.savedServersService().makeDefault(QUuid::createUuid());
    EXPECT_FALSE(savedServerList(model.savedServers())[0].isDefault ||
                 savedServerList(model.savedServers())[1].isDefault);
    EXPECT_EQ(store->loadAll(), savedServerList(model.savedServers()));
}

TEST_F(AppModelServersTest, SaveErrorsAndTheUnreadableListNotice) {
    AppModel& model = make();
    // From here on makeDefault with a null id serves as a plain way to trigger a save: it matches
    // no server, but the list is still written.
    model.storageNoticesService().reportServerLoadNotice(ServerLoadNotice::couldNotRead());

    // An empty list saved keeps the notice.
    model.savedServersService().makeDefault(QUuid());
    EXPECT_EQ(model.storageNotices().serverLoadNotice().get(), ServerLoadNotice::couldNotRead());

    // Shown as the file holds it, a list drops the notice; a failed save does not.
    saveServers(model.savedServersService(), {server(QStringLiteral("a"))});
    // The list now has one server and was written successfully, which is what dismisses the
    // notice.
    EXPECT_FALSE(model.storageNotices().serverLoadNotice().get().has_value());
    // Reported again because the save above dropped it, so that the failing save below has a
    // notice to leave in place.
    model.storageNoticesService().reportServerLoadNotice(ServerLoadNotice::couldNotRead());
    store->failing = true;
    model.savedServersService().makeDefault(QUuid());
    // The store's own error text, disk full, is placed inside the message shown to the user.
    EXPECT_EQ(model.storageNotices().lastSaveError().get(),
              QStringLiteral("Couldn't save your server list: disk full. Recent changes may be "
                             "lost when the app quits."));
    // The source records which kind of save failed. The workspace save below succeeds and leaves
    // this error standing.
    EXPECT_EQ(model.storageNotices().saveErrorSource(), QStringLiteral("servers"));
    EXPECT_EQ(model.storageNotices().serverLoadNotice().get(), ServerLoadNotice::couldNotRead());

    // A workspace save does not clear the server list's error; a server save does.
    model.workspaceListService().saveWorkspaces();
    EXPECT_TRUE(model.storageNotices().lastSaveError().get().has_value());
    store->failing = false;
    model.savedServersService().makeDefault(QUuid());
    // One successful server save clears both the error and the unreadable list notice, because the
    // list is not empty.
    EXPECT_FALSE(model.storageNotices().lastSaveError().get().has_value());
    EXPECT_FALSE(model.storageNotices().serverLoadNotice().get().has_value());

    // A restored-from-backup notice is never cleared here.
    model.storageNoticesService().reportServerLoadNotice(ServerLoadNotice::restoredFromBackup());
    // This is the same kind of successful save that dropped the other notice a few lines up, so
    // the difference lies in the kind of notice alone.
    model.savedServersService().makeDefault(QUuid());
    EXPECT_EQ(model.storageNotices().serverLoadNotice().get(),
              ServerLoadNotice::restoredFromBackup());
}

} // namespace app_model_servers_test
