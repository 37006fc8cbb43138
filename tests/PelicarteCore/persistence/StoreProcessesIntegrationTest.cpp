/*
 * Runs the store-child helper as real processes that save to one file, to check the locking
 * between processes and what a killed writer leaves behind. Children report over standard output,
 * and the tests wait for those lines before they send input, kill or inspect. The files are read
 * once the children have ended, so no writer is active during the checks.
 */
#include "PelicarteCore/persistence/RollingJSONBackup.h"
#include "PelicarteCore/persistence/ServerStore.h"
#include "PelicarteCore/persistence/TagStore.h"
#include "ServerFixtures.h"
#include "StoreChildLists.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

using namespace pelicarte;
using namespace pelicarte::testing;

// Real child processes: the store-child helper program saving as the test tells it.
namespace {

// The number is passed in each mode, though only "servers" reads it. Destroying a QProcess kills
// its child, so a test that stops early leaves no endless saver running.
std::unique_ptr<QProcess> startChild(const QString& mode, const QString& file, int number = 0) {
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral(PELICARTE_STORE_CHILD), {mode, file, QString::number(number)});
    EXPECT_TRUE(process->waitForStarted());
    return process;
}

// Blocks until the child prints the line; false when it ends first.
bool waitForLine(QProcess& process, const QByteArray& line) {
    for (;;) {
        // Buffered lines are used up before waiting, because waitForReadyRead reports only new
        // data and would miss a line that has already arrived. Lines that do not match are
        // discarded.
        while (process.canReadLine()) {
            if (process.readLine().trimmed() == line)
                return true;
        }
        // Also gives up after 60 seconds without output, so a stuck child fails the test instead
        // of blocking it.
        if (!process.waitForReadyRead(60000))
            return false;
    }
}

} // namespace

TEST(StoreProcesses, TwoProcessesSavingServersLoseNoSave) {
    const StoreTestFolder folder;
    const QString file = folder.path("servers.json");
    auto first = startChild("servers", file, 1);
    auto second = startChild("servers", file, 2);
    // Both children must be up before either is told to go; otherwise the first could finish its
    // saves while the second is still starting.
    ASSERT_TRUE(waitForLine(*first, "ready"));
    ASSERT_TRUE(waitForLine(*second, "ready"));
    first->write("go\n");
    second->write("go\n");
    ASSERT_TRUE(waitForLine(*first, "done"));
    ASSERT_TRUE(waitForLine(*second, "done"));
    ASSERT_TRUE(first->waitForFinished());
    ASSERT_TRUE(second->waitForFinished());

    const QList<Server> final = ServerStore(file).loadAll();
    // Whichever child saved last wins, with its final list: server 1014 or server 2014.
    EXPECT_TRUE(final == distinctList(1, savesPerChild - 1) ||
                final == distinctList(2, savesPerChild - 1));
    // Every save of both processes was written whole and took its own turn in the backups.
    const QJsonObject order =
        json::parse(folder.read("backups/.servers.backup-order.json")).toObject();
    // Each child saves 15 different lists, which makes 30 turns, so the next number is 31. Two
    // savers reading the same number would leave it lower.
    EXPECT_EQ(order.value("nextSequence").toInteger(), 2 * savesPerChild + 1);
    // Of the 30 copies, the 10 allowed remain.
    EXPECT_EQ(RollingJSONBackup(file, 10).listBackups().size(), 10);
    EXPECT_TRUE(folder.has(".servers.json.lock"));
    EXPECT_TRUE(folder.read(".servers.json.lock").isEmpty());
    EXPECT_TRUE(folder.namesContaining("tmp-").isEmpty());
}

TEST(StoreProcesses, KillingASaverLeavesTheOldOrTheNewFileWhole) {
    const StoreTestFolder folder;
    const QString file = folder.path("servers.json");
    // The lists share no server (numbers 0 to 1499 and 5000 to 6499), so a mixture of them would
    // equal neither.
    const QList<Server> even = bigList(0);
    const QList<Server> odd = bigList(5000);
    for (int savesBeforeKill : {1, 2, 3}) {
        auto child = startChild("endless", file);
        for (int i = 0; i < savesBeforeKill; ++i)
            ASSERT_TRUE(waitForLine(*child, "saved"));
        child->kill();
        ASSERT_TRUE(child->waitForFinished());

        const QByteArray bytes = folder.read("servers.json");
        // Decoded without the store, whose load could repair or restore a torn file and so hide
        // the damage.
        const QList<Server> loaded =
            json::list<Server>(json::array(json::parse(bytes), u"file"), &Server::fromJson);
        EXPECT_TRUE(loaded == even || loaded == odd) << savesBeforeKill;
    }
}

// Each round kills two tag savers at an arbitrary point of their saves. A killed writer may leave
// one temporary file, but every save first removes those of writers gone before.
TEST(StoreProcesses, WritersKilledDuringSavesLeaveNoGrowingLeftovers) {
    const StoreTestFolder folder;
    const QString file = folder.path("tags.json");
    for (int round = 0; round < 30; ++round) {
        auto first = startChild("tags", file);
        auto second = startChild("tags", file);
        ASSERT_TRUE(waitForLine(*first, "saved"));
        ASSERT_TRUE(waitForLine(*second, "saved"));
        QThread::msleep(QRandomGenerator::global()->bounded(30));
        first->kill();
        second->kill();
        ASSERT_TRUE(first->waitForFinished());
        ASSERT_TRUE(second->waitForFinished());
        // Two writers are killed but only the one holding the lock can have a temporary file open,
        // hence one at most.
        ASSERT_LE(folder.namesContaining("tags.json.tmp-").size(), 1) << "round " << round;
    }
    TagStore(file).saveAll({});
    EXPECT_TRUE(folder.namesContaining("tmp-").isEmpty());
}
