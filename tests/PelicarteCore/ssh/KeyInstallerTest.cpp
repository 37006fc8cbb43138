/*
 * Runs the key installer's shell command in a local sh under a throwaway home, so the tests can
 * compare the resulting authorized_keys byte for byte without a server. A second test pins the
 * error sentences and the refusal of a host name that begins with a dash.
 */
#include "PelicarteCore/ssh/KeyInstaller.h"

#include "support/RunTask.h"
#include "support/SshServer.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::runProgram;
using pelicarte::testing::runTask;

namespace {

// Runs the install command with a private HOME in the local shell.
QByteArray installInto(const QTemporaryDir& home, const QString& keyLine,
                       const QByteArray& existing = {}, bool writeExisting = false) {
    const QString file = home.filePath(QStringLiteral(".ssh/authorized_keys"));
    // Without this flag nothing is prepared here, so on a fresh home the command has to create
    // both folder and file itself.
    if (writeExisting) {
        runProgram(QStringLiteral("mkdir"), {QStringLiteral("-p"), home.filePath(".ssh")});
        // The file object closes at the end of this block, which flushes the bytes before the
        // command reads them.
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(existing);
    }
    runProgram(QStringLiteral("env"),
               {QStringLiteral("HOME=") + home.path(), QStringLiteral("sh"), QStringLiteral("-c"),
                KeyInstaller::installCommand(keyLine)});
    QFile in(file);
    // If the command left no file, the read gives an empty array and the caller's comparison
    // fails.
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

} // namespace

TEST(KeyInstaller, AppendsTheLineOnceOnItsOwnLine) {
    const QString key = QStringLiteral("ssh-ed25519 AAAAkey Pelicarte@device");
    {
        const QTemporaryDir home;
        // This first result is ignored; the second run, on the same home, must find the key and
        // still leave one line.
        installInto(home, key);
        EXPECT_EQ(installInto(home, key), "ssh-ed25519 AAAAkey Pelicarte@device\n");
    }
    {
        // A last line without its line break keeps its own line.
        const QTemporaryDir home;
        EXPECT_EQ(installInto(home, key, "ssh-ed25519 BBBBother old", true),
                  "ssh-ed25519 AAAAkey Pelicarte@device\nssh-ed25519 BBBBother old\n");
    }
    {
        // Quotes, dollars and semicolons stay inside the one quoted word.
        const QTemporaryDir home;
        const QString odd = QStringLiteral("ssh-ed25519 AAAA it's $(touch pwned); `id`");
        // Had the shell expanded `id` or ended the word at the apostrophe, the bytes would differ.
        EXPECT_EQ(installInto(home, odd), odd.toUtf8() + '\n');
        EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("pwned"))));
    }
}

TEST(KeyInstaller, ErrorDescriptionsAreTheUsersSentences) {
    EXPECT_EQ(KeyInstaller::Error::unreachable(QStringLiteral("refused")).description(),
              QStringLiteral("Couldn't reach the server: refused"));
    EXPECT_EQ(KeyInstaller::Error::remoteCommandFailed(QStringLiteral("x")).description(),
              QStringLiteral("The server accepted the password but rejected the command: x"));
    EXPECT_EQ(KeyInstaller::Error::authenticationFailed().description(),
              QStringLiteral("The server didn't accept that username and password. "
                             "Double-check both."));
    // The detail handed to this error must stay out of its sentence, unlike "refused" above.
    EXPECT_FALSE(KeyInstaller::Error::hostKeyChanged(QStringLiteral("Trusted A"))
                     .description()
                     .contains(QStringLiteral("Trusted A")));
    try {
        // ssh would read a leading dash as an option, and ProxyCommand names a program to run
        // locally.
        runTask(KeyInstaller::installKey(QStringLiteral("k"), QStringLiteral("-oProxyCommand=x"),
                                         22, QStringLiteral("u"), QStringLiteral("p"), nullptr,
                                         30));
        FAIL() << "an option-like host name must be refused";
    } catch (const KeyInstaller::Error& error) {
        EXPECT_EQ(error.kind(), KeyInstaller::Error::Kind::other);
    }
}
