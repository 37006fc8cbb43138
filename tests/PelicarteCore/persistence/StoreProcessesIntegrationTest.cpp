#include "PelicarteCore/persistence/RollingJSONBackup.h"
#include "PelicarteCore/persistence/ServerStore.h"
#include "ServerFixtures.h"

#include <QCoreApplication>
#include <QProcess>

#include <iostream>
#include <string>

using namespace pelicarte;
using namespace pelicarte::testing;

// Real child processes: the test binary runs itself with this filter and the variables below.
namespace {

constexpr const char* childMode = "PELICARTE_STORE_CHILD";
constexpr const char* childFile = "PELICARTE_STORE_FILE";
constexpr const char* childNumber = "PELICARTE_STORE_CHILD_NUMBER";
constexpr int savesPerChild = 15;

QList<Server> distinctList(int child, int save) {
    return {server(child * 1000 + save)};
}

QList<Server> bigList(int offset) {
    QList<Server> servers;
    for (int i = 0; i < 1500; ++i)
        servers.append(server(offset + i));
    return servers;
}

void say(const char* line) {
    std::cout << "child:" << line << std::endl;
}

std::unique_ptr<QProcess> startChild(const QString& mode, const QString& file, int number = 0) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(childMode, mode);
    environment.insert(childFile, file);
    environment.insert(childNumber, QString::number(number));
    process->setProcessEnvironment(environment);
    process->start(QCoreApplication::applicationFilePath(),
                   {"--gtest_filter=StoreChildProcess.RunsWhenAsked"});
    EXPECT_TRUE(process->waitForStarted());
    return process;
}

// Blocks until the child prints the line; false when it ends first.
bool waitForLine(QProcess& process, const QByteArray& line) {
    const QByteArray wanted = "child:" + line;
    for (;;) {
        while (process.canReadLine()) {
            if (process.readLine().trimmed() == wanted)
                return true;
        }
        if (!process.waitForReadyRead(60000))
            return false;
    }
}

} // namespace

TEST(StoreChildProcess, RunsWhenAsked) {
    const QString mode = qEnvironmentVariable(childMode);
    const QString file = qEnvironmentVariable(childFile);
    const int number = qEnvironmentVariableIntValue(childNumber);
    if (mode == "servers") {
        ServerStore store(file);
        say("ready");
        std::string go;
        std::getline(std::cin, go);
        for (int save = 0; save < savesPerChild; ++save)
            store.saveAll(distinctList(number, save));
        say("done");
    } else if (mode == "endless") {
        ServerStore store(file);
        for (int round = 0;; ++round) {
            store.saveAll(bigList(round % 2 == 0 ? 0 : 5000));
            say("saved");
        }
    }
}

TEST(StoreProcesses, TwoProcessesSavingServersLoseNoSave) {
    const StoreTestFolder folder;
    const QString file = folder.path("servers.json");
    auto first = startChild("servers", file, 1);
    auto second = startChild("servers", file, 2);
    ASSERT_TRUE(waitForLine(*first, "ready"));
    ASSERT_TRUE(waitForLine(*second, "ready"));
    first->write("go\n");
    second->write("go\n");
    ASSERT_TRUE(waitForLine(*first, "done"));
    ASSERT_TRUE(waitForLine(*second, "done"));
    ASSERT_TRUE(first->waitForFinished());
    ASSERT_TRUE(second->waitForFinished());

    const QList<Server> final = ServerStore(file).loadAll();
    EXPECT_TRUE(final == distinctList(1, savesPerChild - 1) ||
                final == distinctList(2, savesPerChild - 1));
    // Every save of both processes was written whole and took its own turn in the backups.
    const QJsonObject order =
        json::parse(folder.read("backups/.servers.backup-order.json")).toObject();
    EXPECT_EQ(order.value("nextSequence").toInteger(), 2 * savesPerChild + 1);
    EXPECT_EQ(RollingJSONBackup(file, 10).listBackups().size(), 10);
    EXPECT_TRUE(folder.has(".servers.json.lock"));
    EXPECT_TRUE(folder.read(".servers.json.lock").isEmpty());
    EXPECT_TRUE(folder.namesContaining("tmp-").isEmpty());
}

TEST(StoreProcesses, KillingASaverLeavesTheOldOrTheNewFileWhole) {
    const StoreTestFolder folder;
    const QString file = folder.path("servers.json");
    const QList<Server> even = bigList(0);
    const QList<Server> odd = bigList(5000);
    for (int savesBeforeKill : {1, 2, 3}) {
        auto child = startChild("endless", file);
        for (int i = 0; i < savesBeforeKill; ++i)
            ASSERT_TRUE(waitForLine(*child, "saved"));
        child->kill();
        ASSERT_TRUE(child->waitForFinished());

        const QByteArray bytes = folder.read("servers.json");
        const QList<Server> loaded =
            json::list<Server>(json::array(json::parse(bytes), u"file"), &Server::fromJson);
        EXPECT_TRUE(loaded == even || loaded == odd) << savesBeforeKill;
    }
}
