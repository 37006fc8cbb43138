/*
 * Checks how the workspace store saves its list and how it falls back to a backup when the file
 * cannot be decoded. Loading only reads here, even when it recovers: the damaged file stays in
 * place until the next save sets it aside. The in-memory twin is held to the same results for a
 * plain save and load.
 */
#include "PelicarteCore/persistence/WorkspaceStore.h"
#include "PelicarteCore/persistence/InMemoryWorkspaceStore.h"
#include "StoreTestFolder.h"

using namespace pelicarte;
using namespace pelicarte::testing;

namespace {

// The number is also the day in February and March 2025, so it must lie between 1 and 28.
Workspace workspace(int n) {
    return {
        uuid(n),     QStringLiteral("Workspace %1").arg(n), {}, n, utc(2025, 2, n), utc(2025, 3, n),
        std::nullopt};
}

} // namespace

TEST(WorkspaceStore, SavesSortedKeysWholeSecondDatesAndOneBackupPerDistinctList) {
    const StoreTestFolder folder;
    WorkspaceStore store(folder.path("workspaces.json"));
    EXPECT_EQ(store.loadWithRecovery(), WorkspaceLoadResult{});
    EXPECT_FALSE(folder.has("workspaces.json"));

    // Saved with 2 before 1 to show that the store keeps the caller's order instead of sorting.
    store.saveAll({workspace(2), workspace(1)});
    store.saveAll({workspace(2), workspace(1)});
    EXPECT_EQ(store.loadAll(), (QList<Workspace>{workspace(2), workspace(1)}));
    EXPECT_EQ(folder.namesContaining("workspaces-", "backups").size(), 1);
    EXPECT_TRUE(folder.namesContaining("tmp-").isEmpty());
    const QByteArray text = folder.read("workspaces.json");
    EXPECT_TRUE(text.contains("\"createdAt\": \"2025-02-02T00:00:00Z\""));
    // The key "createdAt" comes before "id" because keys are written in alphabetical order.
    EXPECT_LT(text.indexOf("\"createdAt\""), text.indexOf("\"id\""));
}

TEST(WorkspaceStore, AnUnreadableFileFallsBackToTheNewestBackupWithoutRewriting) {
    const StoreTestFolder folder;
    WorkspaceStore store(folder.path("workspaces.json"));
    store.saveAll({workspace(1)});
    store.saveAll({workspace(1), workspace(2)});
    QJsonObject broken = workspace(3).toJson();
    // The only entry now lacks a required key, so the file is still valid JSON but holds no
    // readable workspace.
    broken.remove("name");
    const QByteArray unreadable = json::prettyBytes(QJsonArray{broken});
    folder.write("workspaces.json", unreadable);

    const WorkspaceLoadResult result = store.loadWithRecovery();
    EXPECT_TRUE(result.recoveredFromBackup);
    // The second save made the newest backup, so both workspaces return, not just the first.
    EXPECT_EQ(result.workspaces, (QList<Workspace>{workspace(1), workspace(2)}));
    EXPECT_EQ(folder.read("workspaces.json"), unreadable);

    // The next save keeps the unread file aside rather than destroying it.
    store.saveAll(result.workspaces);
    const QStringList aside = folder.namesContaining("workspaces.json.corrupt-");
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(folder.read(aside.first()), unreadable);
}

TEST(WorkspaceStore, WithoutBackupsTheDecodingErrorIsRaised) {
    const StoreTestFolder folder;
    // An array whose one object has none of the keys. With no backup to turn to, the error reaches
    // the caller and the file is left as it was.
    folder.write("workspaces.json", "[{}]");
    WorkspaceStore store(folder.path("workspaces.json"));
    EXPECT_THROW(store.loadWithRecovery(), json::DecodeError);
    EXPECT_EQ(folder.read("workspaces.json"), QByteArray("[{}]"));
}

TEST(WorkspaceStore, TheTwinKeepsExactlyTheLastList) {
    InMemoryWorkspaceStore twin({workspace(1)});
    EXPECT_EQ(twin.loadWithRecovery(), (WorkspaceLoadResult{{workspace(1)}, false}));
    twin.saveAll({workspace(3), workspace(2)});
    EXPECT_EQ(twin.loadAll(), (QList<Workspace>{workspace(3), workspace(2)}));
}
