/*
 * Runs real child processes to check how separate copies of the application deal with one another
 * through files and signals. Most tests start the helper program with its runtime and data folders
 * redirected into the fixture's temporary directory, then judge it by the lines it prints, its
 * exit status and the files it leaves. The record test works on the registry inside this process
 * instead, with a sleeping child as the recorded process. A helper that is expected to survive its
 * test is killed at the end.
 */
#include "PelicarteCore/services/InstanceRegistry.h"
#include "PelicarteCore/services/LocalControlSecret.h"
#include "PelicarteCore/services/RemoteControlProtocol.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelicarte;

namespace {

class HelperProcesses : public ::testing::Test {
protected:
    // Both XDG folders lie under m_root, so copies started by one test see each other's files and
    // none of the user's own. The two secret variables are removed so that a value set in the
    // shell that runs the tests cannot reach the child.
    std::unique_ptr<QProcess> start(const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", m_root.filePath("runtime"));
        environment.insert("XDG_DATA_HOME", m_root.filePath("data"));
        environment.remove("PELICARTE_REMOTECTRL_SECRET");
        environment.remove("PELICARTE_SELFSHOT_SECRET");
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(PELICARTE_SERVICES_CHILD), arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    // Loops because one wait may bring only part of a line. A child that ends without a full line
    // also stops the loop, and whatever it wrote, perhaps nothing, is returned.
    static QByteArray firstLine(QProcess& process) {
        while (!process.canReadLine() && process.state() == QProcess::Running)
            process.waitForReadyRead(10000);
        return process.readLine().trimmed();
    }

    // SIGKILL cannot be ignored, so this also ends a child that ignores SIGTERM. The wait lets
    // QProcess notice the end before it is destroyed.
    static void end(QProcess& process) {
        if (process.state() == QProcess::Running) {
            ::kill(pid_t(process.processId()), SIGKILL);
            process.waitForFinished();
        }
    }

    QString dataFolder() const { return m_root.filePath("data/Pelicarte"); }

    QTemporaryDir m_root;
};

} // namespace

TEST_F(HelperProcesses, SecondCopyEndsTheFirstPolitelyOrByForce) {
    // In the first round SIGTERM is enough; in the second the first copy ignores it and has to be
    // ended by force.
    for (const bool ignoresTerm : {false, true}) {
        auto first = start(ignoresTerm ? QStringList{"single-instance", "--ignore-term"}
                                       : QStringList{"single-instance"});
        ASSERT_EQ(firstLine(*first), "acquired");
        auto second = start({"single-instance"});
        EXPECT_EQ(firstLine(*second), "acquired");
        // No event loop runs here, so QProcess learns of the first copy's end only through this
        // wait.
        ASSERT_TRUE(first->waitForFinished(5000));
        EXPECT_EQ(first->exitStatus(), QProcess::CrashExit);
        // After a crash exit on Unix, QProcess gives the signal number as the exit code, which
        // tells the two rounds apart: 15 for SIGTERM, 9 for SIGKILL.
        EXPECT_EQ(first->exitCode(), ignoresTerm ? SIGKILL : SIGTERM);
        end(*second);
    }
}

// The folder of the records is a link elsewhere: the copy cannot tell whether another runs, says
// so and ends with status 1 instead of aborting.
TEST_F(HelperProcesses, AnUnusableRecordFolderIsReportedAndEndsTheCopy) {
    ASSERT_TRUE(QDir().mkpath(m_root.filePath("runtime")));
    ASSERT_TRUE(QDir().mkpath(m_root.filePath("elsewhere")));
    // The target exists and is an ordinary folder, so the refusal comes from the link itself and
    // not from a dangling path.
    ASSERT_TRUE(
        QFile::link(m_root.filePath("elsewhere"), m_root.filePath("runtime/pelicarte-instances")));
    auto copy = start({"single-instance"});
    ASSERT_TRUE(copy->waitForFinished(10000));
    EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy->exitCode(), 1);
    const QString said = QString::fromLocal8Bit(copy->readAllStandardError());
    EXPECT_TRUE(said.startsWith("Pelicarte could not check for another running copy: "))
        << said.toStdString();
    EXPECT_TRUE(said.contains(m_root.filePath("runtime/pelicarte-instances")) &&
                said.contains("symbolic link"))
        << said.toStdString();
    // Nothing may have been written through the link before the copy gave up.
    EXPECT_TRUE(QDir(m_root.filePath("elsewhere")).isEmpty());
}

TEST_F(HelperProcesses, AnOlderCopyYieldsToANewerOne) {
    // The start time is fixed at launch, but --wait-stdin holds this copy back. The later one can
    // thus acquire first, and the older one meets it only after "go".
    auto older = start({"single-instance", "--wait-stdin"});
    ::usleep(50000); // a start time clearly before the newer copy's
    auto newer = start({"single-instance"});
    ASSERT_EQ(firstLine(*newer), "acquired");
    older->write("go\n");
    EXPECT_EQ(firstLine(*older),
              QByteArray("refused newer ") + QByteArray::number(newer->processId()));
    ASSERT_TRUE(older->waitForFinished(5000));
    EXPECT_EQ(older->exitCode(), 1);
    EXPECT_EQ(newer->state(), QProcess::Running);
    end(*newer);
}

TEST_F(HelperProcesses, RecordsCountOnlyWhileTheirProcessKeepsItsStartTime) {
    QProcess sleeper;
    sleeper.start("sleep", {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());
    const qint32 pid = qint32(sleeper.processId());
    const auto identity = InstanceRegistry::identity(pid);
    ASSERT_TRUE(identity);

    const QString folder = m_root.filePath("records");
    InstanceRegistry registry(folder);
    struct stat status {};
    // Checked before FileExchangeFolder is built on the same path, so the folder and its
    // owner-only mode are the registry's doing.
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    const FileExchangeFolder records(folder);
    // Writes a record by hand under the pid as file name, with pid, user id and start time as its
    // three fields, so that the test can choose a false start time.
    const auto record = [&](quint64 start) {
        records.write(QString::number(pid),
                      QStringLiteral("%1 %2 %3\n").arg(pid).arg(::getuid()).arg(start).toLatin1());
    };
    // The pid lives, but under another start time: a reused pid is neither listed nor signalled.
    record(identity->startTicks + 1);
    registry.requestTermination(pid);
    registry.forceTermination(pid);
    EXPECT_TRUE(registry.runningApplications().isEmpty());
    // False means that the 300 ms ran out with the process still alive.
    EXPECT_FALSE(sleeper.waitForFinished(300));
    EXPECT_FALSE(records.read(QString::number(pid))); // the stale record is cleared

    record(identity->startTicks);
    const QList<RunningAppRef> running = registry.runningApplications();
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running[0].pid, pid);
    EXPECT_EQ(running[0].bundleIdentifier, QString("com.norvanta.pelicarte"));
    EXPECT_EQ(running[0].launchDate, InstanceRegistry::launchDate(identity->startTicks));
    // The call that had no effect under the false start time now ends the process, since the
    // record matches it.
    registry.forceTermination(pid);
    EXPECT_TRUE(sleeper.waitForFinished(5000));
    EXPECT_TRUE(registry.runningApplications().isEmpty());
}

TEST_F(HelperProcesses, TwoProcessesExchangeAStateRequest) {
    auto client = start({"remote-control-state"});
    const FileExchangeFolder folder(dataFolder() + "/remotecontrol");
    RemoteControlResult answer;
    answer.ok = true;
    answer.sessions =
        QList<RemoteControlSessionEntry>{{0, "web: main", "main", std::nullopt, std::nullopt}};
    int served = 0;
    // This thread plays the application: it looks for a request, then gives the client up to 20 ms
    // to finish, until the client has its answer and exits.
    while (client->state() == QProcess::Running) {
        // The client makes the installation's secret on first use; the application reads it.
        const QString secret =
            LocalControlSecret::fallbackAt(dataFolder() + "/local-control-secret");
        RemoteControlProtocol::serve(folder, secret, true, false,
                                     [&](const RemoteControlRequest& request) {
                                         ++served;
                                         EXPECT_EQ(request.command, RemoteControlCommand::state);
                                         return answer;
                                     });
        client->waitForFinished(20);
    }
    ASSERT_EQ(client->exitCode(), 0) << client->readAllStandardError().constData();
    const auto result =
        RemoteControlProtocol::decodeResult(client->readAllStandardOutput().trimmed());
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.sessions, answer.sessions);
    // The folder is polled many times, yet the request is handled once, and neither it nor its
    // answer stays behind in the folder.
    EXPECT_EQ(served, 1);
    EXPECT_TRUE(folder.names().isEmpty());

    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.path()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(
        ::stat(QFile::encodeName(dataFolder() + "/local-control-secret").constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}
