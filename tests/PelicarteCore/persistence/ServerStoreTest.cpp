/*
 * Checks how a server store loads, repairs, restores and saves its list. The tests plant files
 * behind the store's back, call it, then compare both the returned list and the bytes and names
 * left in the folder. Copies of earlier saves are looked for under "backups", files set aside by
 * their ".corrupt-" part and unfinished writes by "tmp-". Tests that loop over cases build a new
 * fixture per case, so no backup or file carries over from one case to the next.
 */
#include "PelicarteCore/persistence/ServerStore.h"
#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/persistence/InMemoryServerStore.h"
#include "ServerFixtures.h"
#include "support/PlantedFifo.h"

using namespace pelicarte;
using namespace pelicarte::testing;

namespace {

// The order of the members matters: the file path is built from the folder and the store from the
// path, and the folder is destroyed last, after the store that works in it.
struct ServerStoreFixture {
    StoreTestFolder folder;
    QString file = folder.path("servers.json");
    ServerStore store{file};

    // Writes past the store, so planting takes no lock and makes no backup. Backups counted later
    // therefore come from the store alone.
    void plant(const QJsonArray& entries) const {
        folder.write("servers.json", serversFile(entries));
    }
    QStringList backups() const { return folder.namesContaining("servers-", "backups"); }
    // Takes the first name listed as the newest copy. At least one save must have come before, as
    // first() needs a list that is not empty.
    void damageNewestBackup(const QByteArray& bytes) const {
        const QString newest = RollingJSONBackup(file, 10).listBackups().first();
        folder.write("backups/" + filesystem::nameOf(newest), bytes);
    }
};

} // namespace

TEST(ServerStore, MissingOrEmptyFileLoadsEmptyWithoutWriting) {
    ServerStoreFixture f;
    EXPECT_EQ(f.store.loadWithRecovery(), ServerLoadResult{});
    EXPECT_FALSE(f.folder.has("servers.json"));
    // This plants an empty JSON array, not a file of zero bytes.
    f.plant({});
    EXPECT_EQ(f.store.loadWithRecovery(), ServerLoadResult{});
    EXPECT_EQ(f.folder.read("servers.json"), serversFile({}));
    EXPECT_TRUE(f.backups().isEmpty());
}

TEST(ServerStore, MissingLifetimeTokensAreMadePermanent) {
    ServerStoreFixture f;
    QJsonObject withoutToken = server(1).toJson();
    withoutToken.remove("lifetimeToken");
    QJsonObject nullToken = server(2).toJson();
    nullToken.insert("lifetimeToken", QJsonValue::Null);
    // One entry lacks the key, one holds null and one is complete, so both forms of a missing
    // token are met beside an entry that needs no change.
    f.plant({withoutToken, nullToken, server(3).toJson()});

    const ServerLoadResult first = f.store.loadWithRecovery();
    ASSERT_EQ(first.servers.size(), 3);
    EXPECT_FALSE(first.recoveredFromBackup);
    EXPECT_EQ(first.discardedCorruptEntries, 0);
    // Only the third server can be compared with a fixture, since the tokens given to the other
    // two are not known beforehand.
    EXPECT_EQ(first.servers[2], server(3));
    const QByteArray rewritten = f.folder.read("servers.json");
    // Tokens made anew on each load would differ here, so equal lists show that the first load
    // wrote them to the file.
    EXPECT_EQ(f.store.loadAll(), first.servers) << "the fresh tokens were stored";
    EXPECT_EQ(f.folder.read("servers.json"), rewritten) << "a clean load writes nothing";
    // The one backup comes from the rewrite during the first load: planting makes none and the
    // second load changed nothing.
    EXPECT_EQ(f.backups().size(), 1);
}

TEST(ServerStore, UnreadableEntriesAreDroppedAndTheRestKept) {
    QJsonObject lacksHost = server(1).toJson();
    lacksHost.remove("hostname");
    // The first case has an object without a required key, the second an element that is no object
    // at all. In both, servers 2 and 3 must survive in their order.
    const struct {
        QJsonArray entries;
    } cases[] = {{{lacksHost, server(2).toJson(), server(3).toJson()}},
                 {{server(2).toJson(), 42, server(3).toJson()}}};
    for (const auto& c : cases) {
        ServerStoreFixture f;
        f.plant(c.entries);
        const ServerLoadResult result = f.store.loadWithRecovery();
        EXPECT_EQ(result.servers, (QList<Server>{server(2), server(3)}));
        EXPECT_EQ(result.discardedCorruptEntries, 1);
        // The good entries come from the damaged file itself, so this repair does not count as a
        // recovery from a backup.
        EXPECT_FALSE(result.recoveredFromBackup);
        EXPECT_EQ(f.store.loadWithRecovery().discardedCorruptEntries, 0) << "the file was repaired";
        // The original is kept beside, so the dropped entry is not lost.
        const QStringList aside = f.folder.namesContaining("servers.json.corrupt-");
        // Still one file after two loads: the second found a repaired list and set nothing aside.
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(f.folder.read(aside.first()), serversFile(c.entries));
    }
}

TEST(ServerStore, AnUnreadableFileIsRestoredFromTheNewestReadableBackup) {
    ServerStoreFixture f;
    // The three saves leave the copies [1], [1, 2] and [3]. The second is overwritten with bytes
    // that are not JSON and the third with an object, so the search has to go back past both to
    // [1].
    f.store.saveAll({server(1)});
    f.store.saveAll({server(1), server(2)});
    // The newest copy is damaged: the one before it is used.
    f.damageNewestBackup("garbage");
    f.store.saveAll({server(3)});
    // This parses as JSON but is not an array, so parsing alone must not make a backup count as
    // readable.
    f.damageNewestBackup("{}");
    f.folder.write("servers.json", R"({"not": "an array"})");

    const ServerLoadResult result = f.store.loadWithRecovery();
    EXPECT_TRUE(result.recoveredFromBackup);
    EXPECT_EQ(result.discardedCorruptEntries, 0);
    EXPECT_EQ(result.servers, QList<Server>{server(1)});
    // A new store on the same path gives the same list, so the result does not hang on anything
    // the first store object remembers.
    EXPECT_EQ(ServerStore(f.file).loadAll(), QList<Server>{server(1)});
}

TEST(ServerStore, WithoutAReadableBackupTheLoadFailsAndTheFileStays) {
    ServerStoreFixture f;
    // A valid array in which no element is a server. With one good entry the rest would be
    // dropped, but here that would turn a damaged file into an empty list, so the load must throw.
    const QByteArray numbers = "[1, 2, 3]";
    f.folder.write("servers.json", numbers);
    EXPECT_THROW(f.store.loadWithRecovery(), json::DecodeError);
    EXPECT_EQ(f.folder.read("servers.json"), numbers);

    // Saving afterwards keeps the unread file aside instead of destroying it.
    f.store.saveAll({server(1)});
    const QStringList aside = f.folder.namesContaining("servers.json.corrupt-");
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(f.folder.read(aside.first()), numbers);
    EXPECT_EQ(f.store.loadAll(), QList<Server>{server(1)});
}

// A FIFO planted in the file's place fails the load at once instead of hanging it.
TEST(ServerStore, AFileThatIsNotARegularFileFailsTheLoadAtOnce) {
    ServerStoreFixture f;
    const PlantedFifo fifo(f.file);
    // Without the FIFO the path would be missing and would load as an empty list, so the test
    // stops here rather than blame the store.
    ASSERT_TRUE(fifo.made());
    try {
        f.store.loadWithRecovery();
        ADD_FAILURE() << "a FIFO loaded as a list";
    } catch (const FileError& error) {
        // The operation shows that the file was refused while being opened, before any read that
        // could wait for a writer.
        EXPECT_EQ(error.operation(), filesystem::openAsRegularFile);
        EXPECT_EQ(error.errorNumber(), EINVAL);
    }
}

TEST(ServerStore, SavesKeepAtMostOneDefault) {
    const QDateTime yesterday = utc(2025, 6, 1);
    const QDateTime today = utc(2025, 6, 2);
    const QDateTime tomorrow = utc(2025, 6, 3);
    // Among several defaults the latest time wins, taken from the last connection or, without one,
    // from the creation. In the first case server 1 counts as yesterday and server 2 as today, so
    // 2 stays; in the second, tomorrow beats today. In the third, servers 1 and 2 tie and the
    // earlier in the list stays. A list without a default is not given one.
    const struct {
        QList<Server> saved;
        QList<bool> defaults;
    } cases[] = {
        {{server(1, true, utc(2025, 1, 1), yesterday), server(2, true, today)}, {false, true}},
        {{server(1, true, utc(2025, 1, 1), tomorrow), server(2, true, today)}, {true, false}},
        {{server(1, true, today), server(2, true, today), server(3, true, yesterday)},
         {true, false, false}},
        {{server(1), server(2)}, {false, false}},
    };
    for (const auto& c : cases) {
        ServerStoreFixture f;
        InMemoryServerStore twin;
        f.store.saveAll(c.saved);
        twin.saveAll(c.saved);
        // The file store and its in-memory twin must apply the same rule, or tests that use the
        // twin would see other defaults than the real store gives.
        for (const QList<Server>& loaded : {f.store.loadAll(), twin.loadAll()}) {
            ASSERT_EQ(loaded.size(), c.defaults.size());
            for (qsizetype i = 0; i < loaded.size(); ++i)
                EXPECT_EQ(loaded[i].isDefault, c.defaults[i]) << i;
        }
    }
}

TEST(ServerStore, AStrictLoadLeavesTwoDefaultsButARepairAppliesTheRule) {
    ServerStoreFixture f;
    // Planted directly because saveAll would already have cleared one of the two flags.
    f.plant({server(1, true).toJson(), server(2, true).toJson()});
    const QList<Server> loaded = f.store.loadAll();
    EXPECT_TRUE(loaded[0].isDefault && loaded[1].isDefault);

    // The string is no server, so this load has to repair the file, and the repaired list goes
    // through the rule for saves. Both servers have the same creation time and no connection, so
    // the first one keeps the flag.
    f.plant({server(1, true).toJson(), server(2, true).toJson(), "broken"});
    const QList<Server> repaired = f.store.loadAll();
    EXPECT_TRUE(repaired[0].isDefault);
    EXPECT_FALSE(repaired[1].isDefault);
}

TEST(ServerStore, SavingTheSameListTwiceWritesOneBackupAndNoTemporaryStays) {
    ServerStoreFixture f;
    f.store.saveAll({server(1)});
    f.store.saveAll({server(1)});
    EXPECT_EQ(f.backups().size(), 1);
    // The listing includes hidden entries, so a temporary file whose name starts with a dot would
    // be found too.
    EXPECT_TRUE(f.folder.namesContaining("tmp-").isEmpty());
    EXPECT_TRUE(f.folder.has(".servers.json.lock"));
}

TEST(ServerStore, AFailedWriteRaisesAndLeavesTheOldFile) {
    StoreTestFolder folder;
    ServerStore healthy(folder.path("servers.json"));
    healthy.saveAll({server(1)});
    const QByteArray before = folder.read("servers.json");
    // The third argument is called with bytes and a path. Throwing from it stands in for a full
    // disk, and the same kind of exception must reach the caller of saveAll.
    ServerStore failing(folder.path("servers.json"), {}, [](const QByteArray&, const QString&) {
        throw std::runtime_error("disk full");
    });
    EXPECT_THROW(failing.saveAll({server(2)}), std::runtime_error);
    EXPECT_EQ(folder.read("servers.json"), before);
}

// Writers killed between writing and renaming leave temporary files; the next save, which holds
// the locks every writer takes, removes them beside the file and among the backups.
TEST(ServerStore, LeftoverTemporaryFilesGoAtTheNextTransaction) {
    ServerStoreFixture f;
    const QString uuid = "0C8D2C5E-7F3A-4B1E-9D6A-1234567890AB";
    const QStringList leftovers = {"servers.json.tmp-" + uuid,
                                   "backups/servers-2025-01-01-000000.json.tmp-" + uuid,
                                   "backups/.servers.backup-order.json.tmp-" + uuid};
    // Each of these misses the pattern in one way: the ending is not a UUID, the file belongs to
    // another store, or it is a copy set aside, which holds data someone may still want.
    const QStringList kept = {"servers.json.tmp-not-a-uuid", "workspaces.json.tmp-" + uuid,
                              "servers.json.corrupt-" + uuid};
    // This save also creates the backups folder, which has to exist before leftovers can be
    // written into it.
    f.store.saveAll({server(1, true)});
    for (const QString& name : leftovers + kept)
        f.folder.write(name, "{");
    f.store.saveAll({server(2, true)});
    for (const QString& name : leftovers)
        EXPECT_FALSE(f.folder.has(name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(f.folder.has(name)) << name.toStdString();
}
