/*
 * Checks the launcher that writes a command into a one-off script and has a terminal program run
 * it. Two environment variables steer it, so its scripts land in a temporary folder and the
 * program it starts is a fake that logs its arguments. The failing cases are a terminal that does
 * not exist and a script folder that cannot be made.
 */
#include "PaneTestSupport.h"

#include "PelicarteKit/screens/pane/TerminalAppLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace {

// A private cache folder, and a logging terminal named by $TERMINAL.
class TerminalAppLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
        ASSERT_TRUE(writeLoggingTerminal(home.filePath("fake-terminal"), logPath()));
        qputenv("TERMINAL", home.filePath("fake-terminal").toUtf8());
    }
    // The environment belongs to the whole process, so the variables must not outlive the
    // temporary folder they point into.
    void TearDown() override {
        qunsetenv("TERMINAL");
        qunsetenv("XDG_CACHE_HOME");
    }

    QString logPath() const { return home.filePath("terminal.log"); }
    static QStringList scripts() {
        return QDir(TerminalAppLauncher::scriptFolder()).entryList(QDir::Files);
    }
    // A file that cannot be opened reads as empty, so a test can poll for one that another process
    // has yet to write.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir home;
};

TEST_F(TerminalAppLauncherTest, TheScriptRemovesItselfThenRunsTheCommand) {
    EXPECT_EQ(TerminalAppLauncher::scriptFolder(), home.filePath("cache/Pelicarte"));
    QString error;
    const std::optional<QString> script =
        TerminalAppLauncher::writeLaunchScript(QStringLiteral("echo 'it ran'"), error);
    ASSERT_TRUE(script) << error.toStdString();
    EXPECT_TRUE(QFileInfo(*script).fileName().contains(
        QRegularExpression(QStringLiteral("^launch-[0-9a-f]{4}\\.sh$"))));
    EXPECT_EQ(read(*script), "#!/bin/bash\nrm -- \"$0\"\necho 'it ran'\n");
    // Owner, group and others as the mode has them (Qt's "user" bits repeat the owner's).
    EXPECT_EQ(QFile::permissions(*script) & QFileDevice::Permissions(0x7077),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // This script was never run, so it has not removed itself and would fail the check for an
    // empty folder below.
    QFile::remove(*script);

    const QString ran = home.filePath("ran");
    ASSERT_EQ(TerminalAppLauncher::openInTerminal("echo done > '" + ran + "'"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return read(ran) == "done\n"; }));
    const QStringList arguments =
        QString::fromUtf8(read(logPath())).split('\n', Qt::SkipEmptyParts);
    // The log holds one argument per line: the three fixed ones, then the shell command that names
    // the script.
    ASSERT_EQ(arguments.size(), 4);
    EXPECT_EQ(arguments.mid(0, 3), (QStringList{"-e", "sh", "-c"}));
    EXPECT_TRUE(arguments[3].contains(TerminalAppLauncher::scriptFolder() + "/launch-"));
    // No wait is needed here: the script removes itself before its command runs, and the command's
    // output has been seen.
    EXPECT_TRUE(scripts().isEmpty()) << scripts().join(' ').toStdString();
}

TEST_F(TerminalAppLauncherTest, WithoutATerminalProgramTheScriptIsDeleted) {
    qputenv("TERMINAL", home.filePath("no-such-terminal").toUtf8());
    EXPECT_EQ(TerminalAppLauncher::openInTerminal(QStringLiteral("true")),
              QStringLiteral("Couldn't find a terminal application on this computer."));
    EXPECT_TRUE(scripts().isEmpty());
}

TEST_F(TerminalAppLauncherTest, AnUnwritableFolderIsReported) {
    QFile blocker(home.filePath("cache"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder would be
    blocker.close();
    const std::optional<QString> failure = TerminalAppLauncher::openInTerminal("true");
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith("Couldn't write the launch script: "))
        << failure->toStdString();
}

} // namespace
