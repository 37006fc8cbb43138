/*
 * Tests the rolling copies that RollingJSONBackup keeps in a "backups" folder beside the file. A
 * write names its copy after the clock, gives it the next sequence number in a hidden order file
 * and drops the oldest copies beyond the limit. Listing follows those numbers, newest first, and
 * rebuilds the order file from the names when it is missing or contradicts itself. FakeClock makes
 * the names predictable, and BackupFixture ties the folder, the clock and the backup together.
 */
#include "PelicarteCore/persistence/RollingJSONBackup.h"
#include "StoreTestFolder.h"

using namespace pelicarte;
using namespace pelicarte::testing;

namespace {

// Each reading gives the next millisecond of 2025-01-02 03:04:05 UTC unless the test holds
// the clock still.
struct FakeClock final : Clock {
    // Mutable because now() is const but has to move the clock on. It must stay between 0 and 999,
    // or the QTime becomes invalid.
    mutable int millisecond = 0;
    bool frozen = false;
    QDateTime now() const override {
        const QDateTime time(QDate(2025, 1, 2), QTime(3, 4, 5, millisecond), QTimeZone::utc());
        if (!frozen)
            ++millisecond;
        // The time was taken before the increment, so the first reading is millisecond 000.
        return time;
    }
};

// Members are initialised in the order they are declared, and the backup uses the folder and the
// clock, so it has to come last.
struct BackupFixture {
    StoreTestFolder folder;
    const std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    RollingJSONBackup backup{folder.path("servers.json"), 10, clock};

    QStringList listedNames() {
        QStringList names;
        for (const QString& path : backup.listBackups())
            names.append(filesystem::nameOf(path));
        return names;
    }
    QJsonObject order() const {
        return json::parse(folder.read("backups/.servers.backup-order.json")).toObject();
    }
};

} // namespace

TEST(RollingJSONBackup, FirstWriteCreatesTheCopyAndItsOrder) {
    BackupFixture f;
    f.backup.writeBackup("[1]");
    EXPECT_EQ(f.listedNames(), QStringList{"servers-20250102-030405-000.json"});
    EXPECT_EQ(f.folder.read("backups/servers-20250102-030405-000.json"), QByteArray("[1]"));
    // The first copy takes number 1 and the file stores the number to give out next, hence 2.
    EXPECT_EQ(f.order(), json::parse(R"({"nextSequence": 2,
                  "sequenceByFilename": {"servers-20250102-030405-000.json": 1}})"));
    EXPECT_FALSE(f.folder.read("backups/.servers.backup-order.json").contains('\n'))
        << "the order file is compact";
}

TEST(RollingJSONBackup, IdenticalBytesAreNotCopiedTwiceInARow) {
    BackupFixture f;
    f.backup.writeBackup("A");
    f.backup.writeBackup("A");
    EXPECT_EQ(f.backup.listBackups().size(), 1);
    // Only the newest copy is compared. After B, the bytes of A count as new again, which makes
    // three copies: A, B, A.
    f.backup.writeBackup("B");
    f.backup.writeBackup("A");
    EXPECT_EQ(f.backup.listBackups().size(), 3);
}

TEST(RollingJSONBackup, ElevenDistinctWritesKeepTheNewestTen) {
    BackupFixture f;
    for (int i = 0; i < 11; ++i)
        f.backup.writeBackup(QByteArray::number(i));
    const QStringList paths = f.backup.listBackups();
    ASSERT_EQ(paths.size(), 10);
    EXPECT_EQ(filesystem::readAll(paths.first()), QByteArray("10"));
    EXPECT_EQ(filesystem::readAll(paths.last()), QByteArray("1"));
    // Numbers are not reused after pruning: eleven writes used 1 to 11, so 12 is next, while the
    // map has lost the entry of the deleted copy.
    EXPECT_EQ(f.order().value("nextSequence").toInteger(), 12);
    EXPECT_EQ(f.order().value("sequenceByFilename").toObject().size(), 10);
    EXPECT_FALSE(f.folder.has("backups/servers-20250102-030405-000.json"));
}

TEST(RollingJSONBackup, SameMillisecondWritesAreNumberedAndListedNewestFirst) {
    BackupFixture f;
    // With the clock held still, the three copies would get the same name. The later ones take -1
    // and -2, so the plain name is the oldest.
    f.clock->frozen = true;
    f.backup.writeBackup("A");
    f.backup.writeBackup("B");
    f.backup.writeBackup("C");
    EXPECT_EQ(f.listedNames(), (QStringList{"servers-20250102-030405-000-2.json",
                                            "servers-20250102-030405-000-1.json",
                                            "servers-20250102-030405-000.json"}));
}

TEST(RollingJSONBackup, SequenceNumbersOutrankAClockSetBackwards) {
    BackupFixture f;
    f.clock->millisecond = 500;
    f.backup.writeBackup("late clock");
    // Going by the names, the copy from millisecond 500 would come first. Its sequence number is 1
    // against 2 for the later write, and the number decides.
    f.clock->millisecond = 100;
    f.backup.writeBackup("newest");
    EXPECT_EQ(filesystem::readAll(f.backup.listBackups().first()), QByteArray("newest"));
}

TEST(RollingJSONBackup, RebuildsAMissingOrInconsistentOrderFromTheNames) {
    BackupFixture f;
    f.backup.writeBackup("A");
    f.backup.writeBackup("B");
    // This name has no timestamp to sort by. Although it was written last, the rebuilt order
    // treats it as the oldest and gives it number 1.
    f.folder.write("backups/servers-old.json", "hand made");
    const QString orderFile = "backups/.servers.backup-order.json";
    const QStringList rebuilt{"servers-20250102-030405-001.json",
                              "servers-20250102-030405-000.json", "servers-old.json"};

    ASSERT_TRUE(QFile::remove(f.folder.path(orderFile)));
    // Listing is not a pure read: it also writes the rebuilt order back, which the next check
    // reads from the file.
    EXPECT_EQ(f.listedNames(), rebuilt);
    EXPECT_EQ(f.order().value("sequenceByFilename").toObject().value("servers-old.json"), 1);

    // In turn: a number used twice, a number below 1, a next number that is already in use or
    // passed (2 while 3 is taken), a missing map, and text that is not JSON. Any one of them makes
    // the whole order be rebuilt.
    const QByteArray inconsistent[] = {
        R"({"nextSequence": 3, "sequenceByFilename": {"servers-old.json": 2,
            "servers-20250102-030405-000.json": 2, "servers-20250102-030405-001.json": 1}})",
        R"({"nextSequence": 3, "sequenceByFilename": {"servers-old.json": 0,
            "servers-20250102-030405-000.json": 1, "servers-20250102-030405-001.json": 2}})",
        R"({"nextSequence": 2, "sequenceByFilename": {"servers-old.json": 3,
            "servers-20250102-030405-000.json": 1, "servers-20250102-030405-001.json": 2}})",
        R"({"nextSequence": 4})",
        "not json",
    };
    for (const QByteArray& bytes : inconsistent) {
        f.folder.write(orderFile, bytes);
        EXPECT_EQ(f.listedNames(), rebuilt) << bytes.constData();
    }

    // An entry for a deleted copy is tolerated and the order is used as it is.
    const QByteArray extra = R"({"nextSequence": 9, "sequenceByFilename": {"servers-old.json": 8,
        "servers-20250102-030405-000.json": 1, "servers-20250102-030405-001.json": 2,
        "servers-gone.json": 5}})";
    // Number 8 puts the hand-made copy first, the reverse of a rebuild, and the unchanged bytes
    // show that listing did not rewrite the file.
    f.folder.write(orderFile, extra);
    EXPECT_EQ(f.listedNames().first(), "servers-old.json");
    EXPECT_EQ(f.folder.read(orderFile), extra);
}

TEST(RollingJSONBackup, IgnoresOtherStoresAndHiddenFiles) {
    BackupFixture f;
    f.folder.write("backups/workspaces-20250101-000000-000.json", "w");
    f.folder.write("backups/.servers-hidden.json", "h");
    // Twelve writes push two copies out. The foreign and hidden files must neither count towards
    // the ten nor be deleted as the oldest.
    for (int i = 0; i < 12; ++i)
        f.backup.writeBackup(QByteArray::number(i));
    EXPECT_EQ(f.backup.listBackups().size(), 10);
    EXPECT_TRUE(f.folder.has("backups/workspaces-20250101-000000-000.json"));
    EXPECT_TRUE(f.folder.has("backups/.servers-hidden.json"));
    // The lock file stays in the folder after the writes, so its presence does not mean that one
    // is under way.
    EXPECT_TRUE(f.folder.has("backups/.servers.backup-transaction.lock"));
}
