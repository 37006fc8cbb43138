#include "PelicarteCore/ssh/RemoteCommandGroup.h"

#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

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
    QProcess shell;
    start(shell, QStringLiteral("sleep 617.25 & sleep 617.25 | sleep 617.25; wait"));
    ASSERT_TRUE(waitUntil([&] { return processesRunning(sleeper) == 3; }));
    shell.closeWriteChannel();
    EXPECT_TRUE(shell.waitForFinished(10000));
    EXPECT_TRUE(waitUntil([&] { return processesRunning(sleeper) == 0; }, 2000));
}
