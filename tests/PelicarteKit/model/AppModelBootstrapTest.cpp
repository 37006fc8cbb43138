#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/CannedPromptSeed.h"
#include "PelicarteCore/persistence/InMemoryFrontmostWindowStore.h"
#include "PelicarteCore/ssh/DeviceKey.h"
#include "PelicarteKit/account/DeviceKeyService.h"
#include "PelicarteKit/account/FlakySecretStore.h"
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/storage/StorageNotices.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/NoDeviceKeyFolder.h"
#include "support/model/AppModelFixture.h"

#include <QDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::bootstrapUntilTheDeviceKey;
using pelicarte::testing::runTask;

namespace app_model_bootstrap_test {

const QUuid serverA = QUuid::fromString(QStringLiteral("12345678-9ABC-DEF0-1234-56789ABCDEF0"));
const QDateTime day1 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
const QDateTime day2 = day1.addDays(1);

template <typename T> class UnreadableListStore final : public ListStoring<T> {
public:
    QList<T> loadAll() override { throw std::runtime_error("unreadable"); }
    void saveAll(const QList<T>&) override { ++saves; }
    int saves = 0;
};

class ScriptedServerStore final : public ServerStoring {
public:
    explicit ScriptedServerStore(std::optional<ServerLoadResult> result) : m_result(result) {}
    QList<Server> loadAll() override { return {}; }
    void saveAll(const QList<Server>&) override {}
    ServerLoadResult loadWithRecovery() override {
        if (!m_result)
            throw std::runtime_error("unreadable");
        return *m_result;
    }

private:
    std::optional<ServerLoadResult> m_result;
};

class ScriptedWorkspaceStore final : public WorkspaceStoring {
public:
    explicit ScriptedWorkspaceStore(std::optional<WorkspaceLoadResult> result) : m_result(result) {}
    QList<Workspace> loadAll() override { return {}; }
    void saveAll(const QList<Workspace>& list) override { saved.append(list); }
    WorkspaceLoadResult loadWithRecovery() override {
        if (!m_result)
            throw std::runtime_error("unreadable");
        return *m_result;
    }
    QList<QList<Workspace>> saved;

private:
    std::optional<WorkspaceLoadResult> m_result;
};

Workspace workspace(const QString& name, qint64 sortIndex) {
    return Workspace{QUuid::createUuid(), name, {}, sortIndex, day1, day1, std::nullopt};
}

PerSessionSteeringConfig config(std::optional<QString> socket, SteeringMode mode) {
    PerSessionSteeringConfig c;
    c.serverId = serverA;
    c.socketName = std::move(socket);
    c.sessionName = QStringLiteral("s");
    c.mode = mode;
    return c;
}

TEST(AppModelBootstrap, FirstLaunchMakesOneDefaultWorkspaceSeedsThePromptsAndTheDeviceKey) {
    AppModelFixture fixture;
    const auto canned = std::make_shared<InMemoryCannedPromptsStore>();
    const auto steering = std::make_shared<InMemorySteeringPromptStore>();
    fixture.dependencies.cannedPromptsStore = canned;
    fixture.dependencies.steeringPromptStore = steering;
    AppModel& model = fixture.make();
    bootstrapUntilTheDeviceKey(model);

    EXPECT_EQ(model.storageNotices().serverLoadNotice().get(), std::nullopt);
    EXPECT_EQ(model.storageNotices().workspaceLoadNotice().get(), std::nullopt);
    ASSERT_EQ(model.workspaceList().workspaces().get().size(), 1);
    const Workspace& created = model.workspaceList().workspaces().get().first();
    EXPECT_EQ(created.name, "Default");
    EXPECT_EQ(created.createdAt, fixture.now);
    EXPECT_EQ(fixture.workspaces->loadAll(), model.workspaceList().workspaces().get());
    EXPECT_EQ(model.workspaceList().activeWorkspaceId().get(), created.id);
    EXPECT_EQ(fixture.writtenStandard()->value("pelicarte.activeWorkspaceId").toString(),
              json::uuidText(created.id));

    EXPECT_EQ(model.curation().cannedPrompts().get(), CannedPromptSeed::starter());
    EXPECT_EQ(canned->loadAll(), CannedPromptSeed::starter());
    EXPECT_EQ(model.steering().steeringPrompts().get(),
              QList<SteeringPrompt>{SteeringPrompt::seedBuiltIn()});
    EXPECT_EQ(steering->loadAll(), model.steering().steeringPrompts().get());

    EXPECT_TRUE(model.deviceKey().publicKeyOpenSSH().get().startsWith("ssh-ed25519 "));
    EXPECT_TRUE(model.deviceKey().publicKeyOpenSSH().get().endsWith(" Pelicarte@device"));
    EXPECT_TRUE(fixture.secretStore->load(DeviceKey::secretStoreAccount));
    EXPECT_EQ(model.storageNotices().secretStorePersistenceWarning().get(), std::nullopt);
    EXPECT_TRUE(model.sessionWindowsService().openSessionWindowsLoaded());

    // A second pass keeps the same key and the same single workspace.
    const QString key = model.deviceKey().publicKeyOpenSSH().get();
    runTask(model.bootstrap());
    EXPECT_EQ(model.deviceKey().publicKeyOpenSSH().get(), key);
    EXPECT_EQ(model.workspaceList().workspaces().get().size(), 1);
}

TEST(AppModelBootstrap, AnEmptyPromptsFileStaysEmptyAndAnEmptySteeringListIsReseeded) {
    AppModelFixture fixture;
    QDir().mkpath(fixture.dataHome() + "/Pelicarte");
    const auto canned = std::make_shared<CannedPromptsStore>();
    canned->saveAll({});
    const auto steering = std::make_shared<InMemorySteeringPromptStore>();
    fixture.dependencies.cannedPromptsStore = canned;
    fixture.dependencies.steeringPromptStore = steering;
    AppModel& model = fixture.make();
    runTask(model.bootstrap());
    EXPECT_TRUE(model.curation().cannedPrompts().get().isEmpty());
    EXPECT_TRUE(canned->loadAll().isEmpty());
    EXPECT_EQ(steering->loadAll().size(), 1);

    // Unreadable prompt stores fall back to the seeds without saving.
    const auto unreadable = std::make_shared<UnreadableListStore<CannedPrompt>>();
    fixture.dependencies.cannedPromptsStore = unreadable;
    AppModel& second = fixture.make();
    runTask(second.bootstrap());
    EXPECT_EQ(second.curation().cannedPrompts().get(), CannedPromptSeed::starter());
    EXPECT_EQ(unreadable->saves, 0);
}

TEST(AppModelBootstrap, SteeringSettingsFoldSocketsKeepTheSteeringOneAndAreWrittenBack) {
    struct Case {
        const char* name;
        QList<PerSessionSteeringConfig> stored;
        SteeringMode kept;
    };
    const Case cases[] = {
        {"off then suggest",
         {config({}, SteeringMode::off), config({}, SteeringMode::suggest)},
         SteeringMode::suggest},
        {"suggest then auto",
         {config({}, SteeringMode::suggest), config(QString("default"), SteeringMode::autoSteer)},
         SteeringMode::suggest},
        {"old spelling alone",
         {config(QString(""), SteeringMode::autoSteer)},
         SteeringMode::autoSteer}};
    for (const Case& c : cases) {
        AppModelFixture fixture;
        const auto store = std::make_shared<InMemorySteeringConfigStore>(c.stored);
        fixture.dependencies.steeringConfigStore = store;
        AppModel& model = fixture.make();
        runTask(model.bootstrap());
        const QList<PerSessionSteeringConfig> written = store->loadAll();
        ASSERT_EQ(written.size(), 1) << c.name;
        EXPECT_EQ(written[0].mode, c.kept) << c.name;
        EXPECT_EQ(written[0].socketName, std::nullopt) << c.name;
        EXPECT_EQ(model.steering().steeringConfigs().get().value(
                      "12345678-9ABC-DEF0-1234-56789ABCDEF0||s"),
                  written[0])
            << c.name;
    }
}

TEST(AppModelBootstrap, ServerAndWorkspaceLoadsReportWhatHappened) {
    struct Case {
        const char* name;
        std::optional<ServerLoadResult> servers;
        std::optional<ServerLoadNotice> notice;
    };
    const Case cases[] = {
        {"unreadable", std::nullopt, ServerLoadNotice::couldNotRead()},
        {"restored", ServerLoadResult{{}, true, 2}, ServerLoadNotice::restoredFromBackup()},
        {"dropped", ServerLoadResult{{}, false, 2},
         ServerLoadNotice::discardedCorruptServerEntries(2)},
        {"clean", ServerLoadResult{}, std::nullopt}};
    for (const Case& c : cases) {
        AppModelFixture fixture;
        fixture.dependencies.serverStore = std::make_shared<ScriptedServerStore>(c.servers);
        AppModel& model = fixture.make();
        runTask(model.bootstrap());
        EXPECT_EQ(model.storageNotices().serverLoadNotice().get(), c.notice) << c.name;
    }

    // An unreadable workspace list starts a fresh, saved Default workspace.
    AppModelFixture fixture;
    const auto unreadable = std::make_shared<ScriptedWorkspaceStore>(std::nullopt);
    fixture.dependencies.workspaceStore = unreadable;
    AppModel& model = fixture.make();
    runTask(model.bootstrap());
    EXPECT_EQ(model.storageNotices().workspaceLoadNotice().get(),
              WorkspaceLoadNotice::couldNotRead);
    ASSERT_EQ(model.workspaceList().workspaces().get().size(), 1);
    EXPECT_EQ(unreadable->saved.size(), 1);
}

TEST(AppModelBootstrap, WorkspacesAreSortedSavedOnlyWhenChangedAndTheActiveOneRestored) {
    const QList<Workspace> outOfOrder{workspace("two", 2), workspace("zero", 0),
                                      workspace("one", 1)};
    const QList<Workspace> inOrder{outOfOrder[1], outOfOrder[2], outOfOrder[0]};
    struct Case {
        const char* name;
        WorkspaceLoadResult loaded;
        bool saved;
    };
    for (const Case& c :
         {Case{"out of order", {outOfOrder, false}, true},
          Case{"in order", {inOrder, false}, false}, Case{"restored", {inOrder, true}, true}}) {
        AppModelFixture fixture;
        const auto store = std::make_shared<ScriptedWorkspaceStore>(c.loaded);
        fixture.dependencies.workspaceStore = store;
        fixture.seedStandard([&](QSettings& s) {
            s.setValue("pelicarte.activeWorkspaceId", json::uuidText(inOrder[1].id));
        });
        AppModel& model = fixture.make();
        runTask(model.bootstrap());
        EXPECT_EQ(model.workspaceList().workspaces().get(), inOrder) << c.name;
        EXPECT_EQ(store->saved.size(), c.saved ? 1 : 0) << c.name;
        EXPECT_EQ(model.workspaceList().activeWorkspaceId().get(), inOrder[1].id) << c.name;
    }

    // A stored id naming no workspace, and any stored id in an ephemeral run, give the first.
    for (const bool ephemeral : {false, true}) {
        AppModelFixture fixture;
        fixture.dependencies.workspaceStore =
            std::make_shared<ScriptedWorkspaceStore>(WorkspaceLoadResult{inOrder, false});
        fixture.dependencies.storageIsEphemeral = ephemeral;
        fixture.seedStandard([&](QSettings& s) {
            s.setValue("pelicarte.activeWorkspaceId",
                       json::uuidText(ephemeral ? inOrder[2].id : QUuid::createUuid()));
        });
        AppModel& model = fixture.make();
        runTask(model.bootstrap());
        EXPECT_EQ(model.workspaceList().activeWorkspaceId().get(), inOrder[0].id) << ephemeral;
    }
}

TEST(AppModelBootstrap, OptionalListsLoadSortedAndKeyed) {
    AppModelFixture fixture;
    RecentlyUsedSession older{serverA, "old", std::nullopt, day1};
    RecentlyUsedSession newer{serverA, "new", std::nullopt, day2};
    fixture.dependencies.recentlyUsedStore =
        std::make_shared<InMemoryRecentlyUsedStore>(QList<RecentlyUsedSession>{older, newer});
    fixture.dependencies.sessionTitleStore = std::make_shared<InMemorySessionTitleStore>(
        QList<PersistedSessionTitle>{{serverA, "s", QString("default"), "first", day1},
                                     {serverA, "s", std::nullopt, "second", day2}});
    OpenSessionWindow window;
    window.serverId = serverA;
    window.sessionName = "w";
    fixture.dependencies.openSessionWindowsStore =
        std::make_shared<InMemoryOpenSessionWindowsStore>(QList<OpenSessionWindow>{window});
    fixture.dependencies.tagStore = std::make_shared<UnreadableListStore<Tag>>();
    fixture.dependencies.frontmostWindowStore = std::make_shared<InMemoryFrontmostWindowStore>();
    AppModel& model = fixture.make();
    model.curationAsking().replaceTags({Tag{}});
    runTask(model.bootstrap());

    EXPECT_EQ(model.favorites().recentlyUsedSessions().get(),
              (QList<RecentlyUsedSession>{newer, older}));
    const LiveTitleKey key{serverA, "s", std::nullopt};
    EXPECT_EQ(model.sessionTitles().restoredSessionTitles().get(),
              (QHash<LiveTitleKey, QString>{{key, "second"}}));
    EXPECT_EQ(model.sessionTitlesService().restoredSessionTitleSeenAt().value(key), day2);
    EXPECT_EQ(model.sessionWindowsService().sessionIdentitiesRestoringThisLaunch(),
              QSet<QString>{"12345678-9ABC-DEF0-1234-56789ABCDEF0||w"});
    EXPECT_TRUE(model.curation().tags().get().isEmpty());
    EXPECT_EQ(model.sessionWindowsService().loadedFrontmostMarker(), std::nullopt);
}

TEST(AppModelBootstrap, AnUnreadableSecretStoreKeepsItsItemAndTheKeyFileKeepsANewKey) {
    AppModelFixture fixture;
    const auto secretStore = std::make_shared<pelicarte::testing::FlakySecretStore>();
    secretStore->failReads = true;
    fixture.dependencies.secretStore = secretStore;
    AppModel& model = fixture.make();
    bootstrapUntilTheDeviceKey(model);
    EXPECT_EQ(model.storageNotices().secretStorePersistenceWarning().get(), std::nullopt);
    EXPECT_EQ(secretStore->writes, 0);
    const std::optional<QByteArray> filed = fixture.dependencies.deviceKeyFileStore->open()->load();
    ASSERT_TRUE(filed);
    EXPECT_EQ(model.deviceKey().publicKeyOpenSSH().get(),
              DeviceKey::publicKeyOpenSSHString(*Ed25519PrivateKey::fromRawRepresentation(*filed),
                                                "Pelicarte@device"));

    // A key file that cannot be made: the secret store's key serves and the warning names the
    // error.
    AppModelFixture broken;
    const auto stored = Ed25519PrivateKey::generate();
    broken.secretStore->save(stored.rawRepresentation(), DeviceKey::secretStoreAccount);
    broken.dependencies.deviceKeyFileStore =
        std::make_shared<pelicarte::testing::NoDeviceKeyFolder>();
    AppModel& second = broken.make();
    bootstrapUntilTheDeviceKey(second);
    EXPECT_EQ(second.storageNotices().secretStorePersistenceWarning().get(), "no folder");
    EXPECT_EQ(second.deviceKey().publicKeyOpenSSH().get(),
              DeviceKey::publicKeyOpenSSHString(stored, "Pelicarte@device"));
}

} // namespace app_model_bootstrap_test
