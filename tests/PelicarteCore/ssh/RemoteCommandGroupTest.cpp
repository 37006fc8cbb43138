#include "PelicarteCore/ssh/RemoteCommandGroup.h"

#include "PelicarteCore/persistence/FileSystem.h"

#include "support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <list>
#include <optional>
#include <utility>
#include <vector>

using namespace pelicarte;
using pelicarte::testing::waitUntil;

namespace {

// The wrapped command as a login shell runs it, here not as a group leader as under sshd: the
// wrapper makes a group with setsid. Standard input stays open until the test closes it.
void start(QProcess& shell, const QString& command) {
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), RemoteCommandGroup::wrapped(command)});
    ASSERT_TRUE(shell.waitForStarted());
}

// The processes running exactly this command line with this entry in their environment: those
// of one test, whatever else runs on the machine.
std::vector<qint64> processesRunning(const QByteArray& commandLine, const QByteArray& entry) {
    std::vector<qint64> found;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QString folder = QStringLiteral("/proc/") + name;
        QFile command(folder + QStringLiteral("/cmdline"));
        if (!command.open(QIODevice::ReadOnly) || command.readAll() != commandLine)
            continue;
        QFile environment(folder + QStringLiteral("/environ"));
        if (environment.open(QIODevice::ReadOnly) &&
            environment.readAll().split('\0').contains(entry))
            found.push_back(name.toLongLong());
    }
    return found;
}

// Waits until every process behind these descriptors has ended (each becomes readable then), or
// the time is up; how many still run.
qsizetype stillRunningAfter(std::list<filesystem::UniqueFd>& processes, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!processes.empty() && !deadline.hasExpired()) {
        std::vector<pollfd> fds;
        for (const filesystem::UniqueFd& process : processes)
            fds.push_back({process.get(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), int(deadline.remainingTime())) <= 0)
            continue;
        auto process = processes.begin();
        for (const pollfd& fd : fds)
            process = fd.revents != 0 ? processes.erase(process) : std::next(process);
    }
    return qsizetype(processes.size());
}

// What a login shell prints and returns for a command line. The wrapper ends its command once
// standard input closes, so that stays open as the connections hold it.
std::pair<QByteArray, int> run(const QString& loginShell, const QString& line) {
    QProcess shell;
    shell.start(loginShell, {QStringLiteral("-c"), line});
    if (!shell.waitForFinished(10000))
        return {"(still running)", -1};
    return {shell.readAllStandardOutput(), shell.exitCode()};
}

} // namespace

TEST(RemoteCommandGroup, RunsTheCommandWithItsOutputAndStatus) {
    struct Case {
        QString command;
        QByteArray output;
        int status;
    };
    const Case cases[] = {
        {QStringLiteral("echo out; exit 5"), "out\n", 5},
        // Quotes arrive intact; the command sees no arguments and an empty standard input.
        {QStringLiteral("printf '%s\\n' \"it's\" \"$#\"; cat"), "it's\n0\n", 0},
    };
    for (const Case& c : cases) {
        QProcess shell;
        start(shell, c.command);
        ASSERT_TRUE(shell.waitForFinished(10000)) << c.command.toStdString();
        EXPECT_EQ(shell.readAllStandardOutput(), c.output) << c.command.toStdString();
        EXPECT_EQ(shell.exitCode(), c.status) << c.command.toStdString();
    }
}

// A script in the Base64 transport runs in the wrapper's own shell, under sh and under bash as
// login shells, as the decoder and a second sh would have run it; the command line still shows
// only its Base64 text, not words that scripts look for in command lines.
TEST(RemoteCommandGroup, AScriptSentForTheDecoderRunsInTheWrappersShell) {
    const QString scripts[] = {
        QString::fromUtf8(R"(printf '%s|' "it's" 'a\tb' "$#" "${HOME:+set}"
printf '%s\n' "café \\ \$x \"q\" sudo -n"
exit 3)"),
        QString::fromUtf8(R"(f() { echo "in $1"; }; f 'one '\'' two' ; cat; echo '\\'"'"'\')"),
    };
    for (const QString& script : scripts) {
        SCOPED_TRACE(script.toStdString());
        const QString encoded = QString::fromLatin1(script.toUtf8().toBase64());
        const QString transported =
            QStringLiteral("echo '") + encoded + QStringLiteral("' | base64 -d | sh");
        EXPECT_EQ(RemoteCommandGroup::transportedScript(transported), encoded);
        const QString line = RemoteCommandGroup::wrapped(transported);
        EXPECT_FALSE(line.contains(QStringLiteral("| sh"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("printf '%s"))) << line.toStdString();
        const auto reference = run(QStringLiteral("/bin/sh"), transported);
        for (const QString& loginShell : {QStringLiteral("/bin/sh"), QStringLiteral("/bin/bash")})
            EXPECT_EQ(run(loginShell, line), reference) << loginShell.toStdString();
    }
}

TEST(RemoteCommandGroup, OnlyAWholeDecodableScriptLeavesItsPipeline) {
    const QString kept[] = {
        QStringLiteral("echo 'ZWNobyBoaQ==' | base64 -d | sh; echo more"),
        QStringLiteral("echo 'ZWNo*yBoaQ==' | base64 -d | sh"),
        QStringLiteral("echo '") + QString::fromLatin1(QByteArray("echo\0hi", 7).toBase64()) +
            QStringLiteral("' | base64 -d | sh"),
        QStringLiteral("echo ' | base64 -d | sh"),
    };
    for (const QString& command : kept) {
        EXPECT_EQ(RemoteCommandGroup::transportedScript(command), std::nullopt)
            << command.toStdString();
        EXPECT_TRUE(RemoteCommandGroup::wrapped(command).contains(QStringLiteral("| sh")));
    }
}

TEST(RemoteCommandGroup, ClosingStandardInputEndsAllTheCommandStarted) {
    const QByteArray sleeper("sleep\0"
                             "617.25\0",
                             13);
    const QByteArray mark = "PELICARTE_TEST_RUN=" + QUuid::createUuid().toByteArray();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(mark.left(mark.indexOf('='))),
                       QString::fromLatin1(mark.mid(mark.indexOf('=') + 1)));
    QProcess shell;
    shell.setProcessEnvironment(environment);
    start(shell, QStringLiteral("sleep 617.25 & sleep 617.25 | sleep 617.25; wait"));
    std::vector<qint64> sleeps;
    ASSERT_TRUE(waitUntil([&] {
        sleeps = processesRunning(sleeper, mark);
        return sleeps.size() == 3;
    })) << sleeps.size()
        << " of the three sleeps started";
    std::list<filesystem::UniqueFd> processes;
    for (const qint64 pid : sleeps) {
        processes.emplace_back(int(::syscall(SYS_pidfd_open, pid, 0)));
        ASSERT_GE(processes.back().get(), 0) << "sleep " << pid << " ended before the close";
    }
    // The descriptors hold these very processes, not a later one with a reused number.
    ASSERT_EQ(processesRunning(sleeper, mark), sleeps);

    shell.closeWriteChannel();
    EXPECT_TRUE(shell.waitForFinished(10000)) << "the wrapper still runs";
    EXPECT_EQ(stillRunningAfter(processes, 10000), 0) << "sleeps still running after the close";
}
