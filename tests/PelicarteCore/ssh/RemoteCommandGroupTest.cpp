#include "PelicarteCore/ssh/RemoteCommandGroup.h"

#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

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

// The processes running exactly this command line.
int processesRunning(const QByteArray& commandLine) {
    int found = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (file.open(QIODevice::ReadOnly) && file.readAll() == commandLine)
            ++found;
    }
    return found;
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

TEST(RemoteCommandGroup, ClosingStandardInputEndsAllTheCommandStarted) {
    const QByteArray sleeper("sleep\0"
                             "617.25\0",
                             13);
    QProcess shell;
    start(shell, QStringLiteral("sleep 617.25 & sleep 617.25 | sleep 617.25; wait"));
    ASSERT_TRUE(waitUntil([&] { return processesRunning(sleeper) == 3; }));
    shell.closeWriteChannel();
    EXPECT_TRUE(shell.waitForFinished(10000));
    EXPECT_TRUE(waitUntil([&] { return processesRunning(sleeper) == 0; }, 2000));
}
