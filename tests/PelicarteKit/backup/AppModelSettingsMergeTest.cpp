/*
 * Merges backed-up tags, prompts and workspaces into a model that may already hold its own, and
 * checks that local entries win, that unknown ones are added and that repeating a merge changes
 * nothing. A test builds its model through the fixture, puts local entries in place with the
 * replace calls where it needs them, runs a merge through settingsSync() and reads back the
 * published list and, where saving matters, the store behind it. A store is emptied by hand before
 * a merge is repeated, so one that stays empty shows that nothing was saved.
 */
#include "../model/ModelAnnouncements.h"
#include "PelicarteKit/backup/SettingsSync.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/model/SettingsSyncPayload.h"
#include "PelicarteCore/model/WorkspaceSyncHash.h"
#include "PelicarteCore/persistence/InMemoryListStore.h"

#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::ModelAnnouncements;
using pelicarte::testing::namedServer;
using pelicarte::testing::saveServers;

namespace app_model_settings_merge_test {

// A fresh id on every call keeps two tags apart for a merge by id, even if their names are equal.
Tag tag(const QString& name) {
    return Tag{QUuid::createUuid(), name, TagColor::blue, QDateTime()};
}

// The workspace starts with no pending hashes (nullopt), so a hash seen after a merge came from
// the backup.
Workspace workspace(const QString& name, qint64 sortIndex, QList<WorkspaceItem> items = {}) {
    return Workspace{.id = QUuid::createUuid(),
                     .name = name,
                     .items = std::move(items),
                     .sortIndex = sortIndex,
                     .createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC),
                     .updatedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC),
                     .syncedSessionHashes = std::nullopt};
}

class AppModelSettingsMergeTest : public ::testing::Test {
protected:
    // The stores go into the dependencies before fixture.make() builds the model; the test keeps
    // the same pointers to see what was saved.
    AppModel& make() {
        fixture.dependencies.tagStore = tagStore;
        fixture.dependencies.cannedPromptsStore = promptStore;
        return fixture.make();
    }

    AppModelFixture fixture;
    std::shared_ptr<InMemoryListStore<Tag>> tagStore = std::make_shared<InMemoryListStore<Tag>>();
    std::shared_ptr<InMemoryListStore<CannedPrompt>> promptStore =
        std::make_shared<InMemoryListStore<CannedPrompt>>();
};

TEST_F(AppModelSettingsMergeTest, MergesOnlyAddEntriesWhoseIdsAreNewAndSaveWhenTheyDo) {
    AppModel& model = make();
    const Tag mine = tag(QStringLiteral("renamed here"));
    // Same id with another name: an entry that was renamed on the device after the backup was
    // taken.
    Tag backedUp = mine;
    backedUp.name = QStringLiteral("old name");
    const Tag added = tag(QStringLiteral("from the backup"));
    model.curationAsking().replaceTags({mine});

    model.settingsSync().mergeTagsAdditively({backedUp, added});
    // The local name stays and the unknown id goes to the end, so the backup's "old name" appears
    // nowhere.
    EXPECT_EQ(model.curation().tags().get(), QList<Tag>({mine, added}));
    EXPECT_EQ(tagStore->loadAll(), model.curation().tags().get());

    // The same backup again changes, announces and saves nothing.
    tagStore->saveAll({});
    // Built after the first merge, so its count covers the repeated merge alone.
    const ModelAnnouncements announcements(model);
    model.settingsSync().mergeTagsAdditively({backedUp, added});
    EXPECT_EQ(announcements.count, 0);
    EXPECT_TRUE(tagStore->loadAll().isEmpty());

    const CannedPrompt prompt{QUuid::createUuid(), QStringLiteral("Go"), QStringLiteral("go on"),
                              QDateTime()};
    // Starting from an explicitly empty list, the result can hold nothing but the merged prompt.
    model.curationAsking().replaceCannedPrompts({});
    model.settingsSync().mergeCannedPromptsAdditively({prompt});
    EXPECT_EQ(promptStore->loadAll(), QList<CannedPrompt>{prompt});
    // Without a store the merged list lives in memory.
    const SteeringPrompt steering{QUuid::createUuid(), QStringLiteral("S"), QStringLiteral("b"),
                                  false, false};
    model.steeringAsking().replaceSteeringPrompts({});
    model.settingsSync().mergeSteeringPromptsAdditively({steering});
    EXPECT_EQ(model.steering().steeringPrompts().get(), QList<SteeringPrompt>{steering});
}

TEST_F(AppModelSettingsMergeTest, WorkspacesMergeByNameAndOnlyLearnSessionsTheyLack) {
    AppModel& model = make();
    const Server server = namedServer(QStringLiteral("S"));
    saveServers(model.savedServersService(), {server});
    WorkspaceItem filed;
    filed.id = QUuid::createUuid();
    filed.serverId = server.id;
    filed.tmuxSessionName = QStringLiteral("a");
    // The hash is made from the server's host, port and user, not its local id, so it has to be
    // computed from the saved server for "a" and "b" to be recognised.
    const auto hashOf = [&](const QString& sessionName) {
        return WorkspaceSyncHash::session(server.hostname, server.port, server.username,
                                          sessionName, std::nullopt);
    };
    const Workspace work = workspace(QStringLiteral("work"), 0, {filed});
    // The highest sort index, 3, is not on the last entry. That tells "highest plus one" (4) apart
    // from "last plus one" (2) and from the list's size (3).
    model.workspaceListService().replaceWorkspaces(
        {work, workspace(QStringLiteral("x"), 3), workspace("y", 1)});
    TmuxSession listed;
    listed.name = QStringLiteral("b");
    // "b" has to be listed before the merge runs, or its hash would have no session to match.
    pelicarte::testing::listSessions(model.sessionDirectoryService(), {{server.id, {listed}}});

    // "a" is filed already; "b" is listed, so it is filed at once; "h2" stays pending.
    const QList<SyncedWorkspace> backup{
        {QStringLiteral("Work"), 0, {hashOf("a"), hashOf("b"), "h2"}},
        {QStringLiteral("new"), -1, {"h3", "h1"}},
        {QStringLiteral("NEW"), 7, {"h4"}}};
    // Names are matched regardless of case: "Work" lands in the local "work", and "new" and "NEW"
    // become one workspace with the first spelling. Three local workspaces and one new one make
    // four.
    model.settingsSync().mergeSyncedWorkspaces(backup);

    const QList<Workspace>& merged = model.workspaceList().workspaces().get();
    ASSERT_EQ(merged.size(), 4);
    EXPECT_EQ(merged[0].syncedSessionHashes, QStringList{"h2"});
    ASSERT_EQ(merged[0].items.size(), 2);
    EXPECT_EQ(merged[0].items[0], filed);
    EXPECT_EQ(merged[0].items[1].tmuxSessionName, "b");
    EXPECT_EQ(merged[3].name, "new");
    // Neither the -1 nor the 7 from the backup is kept; the new workspace goes after the highest
    // local index, 3 + 1 = 4.
    EXPECT_EQ(merged[3].sortIndex, 4);
    EXPECT_EQ(merged[3].createdAt, fixture.now);
    // The hashes of both entries are joined and sorted: {h3, h1} and {h4} give h1, h3, h4.
    EXPECT_EQ(merged[3].syncedSessionHashes, QStringList({"h1", "h3", "h4"}));
    EXPECT_EQ(fixture.workspaces->loadAll(), merged);

    // Merging it again changes and saves nothing.
    const QList<Workspace> once = merged;
    // The copy in once is needed because merged is a reference and could change together with the
    // model.
    fixture.workspaces->saveAll({});
    model.settingsSync().mergeSyncedWorkspaces(backup);
    EXPECT_EQ(model.workspaceList().workspaces().get(), once);
    EXPECT_TRUE(fixture.workspaces->loadAll().isEmpty());
}

// An empty list has no highest index to count on from, so the backup's -1 becomes 0. An entry
// without hashes leaves nullopt, not an empty list.
TEST_F(AppModelSettingsMergeTest, ANegativeSortIndexOnAnEmptyListGivesZero) {
    AppModel& model = make();
    model.settingsSync().mergeSyncedWorkspaces({{QStringLiteral("solo"), -1, {}}});
    ASSERT_EQ(model.workspaceList().workspaces().get().size(), 1);
    EXPECT_EQ(model.workspaceList().workspaces().get()[0].sortIndex, 0);
    EXPECT_EQ(model.workspaceList().workspaces().get()[0].syncedSessionHashes, std::nullopt);
}

} // namespace app_model_settings_merge_test
