/*
 * Checks what the credential gate asks before a saved login is used, and which local files
 * ReadingPathOpener hands to the desktop. The gate tests put their own answer to the prompt in the
 * fixture before make() builds the model, then call the gate directly, so no connection is opened;
 * consent shows as a normal return and refusal as a thrown SSHError. The opener test works on real
 * files in a temporary folder and passes its own launch function, so nothing opens on the desktop.
 */
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/CredentialGate.h"
#include "PelicarteKit/model/ReadingPathOpener.h"

#include "PelicarteCore/ssh/SSHError.h"

#include "support/model/AppModelFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::logMessages;
using pelicarte::testing::namedServer;
using pelicarte::testing::runTask;

namespace app_model_credential_gate_test {

Server serverLoggingInWith(ServerAuthMethod method) {
    Server server = namedServer(QStringLiteral("Build Box"));
    server.authMethod = std::move(method);
    return server;
}

TEST(AppModelCredentialGate, TheOwnerConfirmsEachSavedLoginOncePerRun) {
    AppModelFixture fixture;
    QStringList reasons;
    bool confirms = false;
    // The answer is read from confirms at the moment of the prompt, so the test can turn a refusal
    // into consent without building a new model.
    fixture.ownerAuthorization = [&](QString reason) -> QCoro::Task<bool> {
        reasons.append(reason);
        co_return confirms;
    };
    AppModel& model = fixture.make();
    for (const ServerAuthMethod& method : {ServerAuthMethod::deviceKey(QStringLiteral("a")),
                                           ServerAuthMethod::importedKey(QStringLiteral("b")),
                                           ServerAuthMethod::password(QStringLiteral("c"))}) {
        reasons.clear();
        confirms = false;
        const Server server = serverLoggingInWith(method);
        // Two refusals come first, to show that a refusal is not remembered. Together with the
        // first confirmed call they make three prompts; the fourth call adds none.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                runTask(
                    model.credentialGate().authorizeStoredCredentialAccessBeforeConnection(server));
                FAIL() << "went ahead unconfirmed";
            } catch (const SSHError& error) {
                EXPECT_EQ(error.kind(), SSHError::Kind::authenticationFailed);
                EXPECT_EQ(error.message(), "That wasn't confirmed, so Pelicarte did not connect.");
            }
        }
        confirms = true;
        runTask(model.credentialGate().authorizeStoredCredentialAccessBeforeConnection(server));
        runTask(model.credentialGate().authorizeStoredCredentialAccessBeforeConnection(server));
        EXPECT_EQ(reasons, QStringList(3, "Connect to Build Box using this saved server login."))
            << "refusals ask again; a confirmation serves the later connections";
    }

    reasons.clear();
    // With confirms false, a prompt here would be recorded in reasons and refused as well.
    confirms = false;
    runTask(model.credentialGate().authorizeStoredCredentialAccessBeforeConnection(
        serverLoggingInWith(ServerAuthMethod::systemSSHConfig(QStringLiteral("work")))));
    EXPECT_TRUE(reasons.isEmpty()) << "the user's own SSH configuration never prompts";

    // A new run asks again.
    confirms = true;
    const Server server = serverLoggingInWith(ServerAuthMethod::password(QStringLiteral("c")));
    // make() replaces the fixture's model, so the earlier reference must not be used from here on.
    // The list was emptied above and gained nothing since, hence the single prompt expected.
    AppModel& restarted = fixture.make();
    runTask(restarted.credentialGate().authorizeStoredCredentialAccessBeforeConnection(server));
    EXPECT_EQ(reasons.size(), 1);
}

// Root can read every stored secret anyway, and its locked password could never pass a prompt.
TEST(AppModelCredentialGate, RunningAsRootUsesSavedLoginsWithoutAskingAndSaysSoOnce) {
    AppModelFixture fixture;
    fixture.dependencies.effectiveUserId = 0;
    int prompts = 0;
    fixture.ownerAuthorization = [&](QString) -> QCoro::Task<bool> {
        ++prompts;
        // A refusal, so a root run that asked would fail on the throw as well as on the count.
        co_return false;
    };
    AppModel& model = fixture.make();
    const Server buildBox = serverLoggingInWith(ServerAuthMethod::password(QStringLiteral("c")));
    Server other = namedServer(QStringLiteral("Other"));
    other.authMethod = ServerAuthMethod::deviceKey(QStringLiteral("device-private-key.v1"));
    // Three calls for two servers: the repeated Build Box must add no second message, so the log
    // ends with two.
    for (const Server& server : {buildBox, buildBox, other})
        runTask(model.credentialGate().authorizeStoredCredentialAccessBeforeConnection(server));
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(logMessages(fixture.log, QStringLiteral("owner-auth")),
              QStringList({"Using the saved login of Build Box without asking: Pelicarte runs as "
                           "root, which can read every stored secret anyway",
                           "Using the saved login of Other without asking: Pelicarte runs as "
                           "root, which can read every stored secret anyway"}));
}

TEST(ReadingPathOpener, OnlyExistingPlainFilesReachTheDesktop) {
    QTemporaryDir folder;
    const auto make = [&](const QString& name, QFileDevice::Permissions permissions) {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("content");
        file.close();
        // The whole mode is set here, so the process's umask has no say in which files count as
        // executable.
        file.setPermissions(permissions);
        return path;
    };
    const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString transcript = make(QStringLiteral("notes.md"), readable);
    const QString script =
        make(QStringLiteral("run.sh"), readable | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    // Only the group may execute this one: a check of the owner's execute bit alone would let it
    // pass.
    const QString groupExecutable = make(QStringLiteral("tool"), readable | QFileDevice::ExeGroup);
    // Not executable, so its ending is what is left to refuse it by, here in capitals.
    const QString launcher = make(QStringLiteral("evil.DESKTOP"), readable);
    // Both links have harmless names, so the verdict has to come from the file they lead to: its
    // mode for the script, its name for the launcher.
    const QString linkToScript = folder.filePath(QStringLiteral("innocent.txt"));
    QFile::link(script, linkToScript);
    const QString linkToLauncher = folder.filePath(QStringLiteral("readme.txt"));
    QFile::link(launcher, linkToLauncher);

    struct Case {
        QString path;
        bool opens;
    };
    for (const Case& c :
         {Case{transcript, true}, Case{script, false}, Case{groupExecutable, false},
          Case{launcher, false}, Case{linkToScript, false}, Case{linkToLauncher, false},
          Case{folder.path(), false}, Case{folder.filePath(QStringLiteral("missing.md")), false}})
        EXPECT_EQ(!ReadingPathOpener::refusal(c.path), c.opens) << c.path.toStdString();

    // What passes goes out by its canonical path; what does not is only logged.
    DiagnosticLog log{50, std::nullopt, 1};
    QList<QUrl> launched;
    const auto launch = [&](const QUrl& url) {
        launched.append(url);
        return true;
    };
    const QString viaDots = folder.filePath(QStringLiteral("sub/../notes.md"));
    // The system resolves .. only through a folder that exists; without sub the path would count
    // as missing and nothing would launch.
    QDir(folder.path()).mkdir(QStringLiteral("sub"));
    ReadingPathOpener::open(QUrl::fromLocalFile(viaDots), log, launch);
    ReadingPathOpener::open(QUrl::fromLocalFile(linkToScript), log, launch);
    ReadingPathOpener::open(QUrl(QStringLiteral("https://example.com/notes.md")), log, launch);
    EXPECT_EQ(launched,
              QList<QUrl>{QUrl::fromLocalFile(QFileInfo(transcript).canonicalFilePath())});
    // The link to the script and the web address are refused with one message each; the file that
    // opened adds none.
    EXPECT_EQ(logMessages(log, QStringLiteral("reading")).size(), 2);
}

} // namespace app_model_credential_gate_test
