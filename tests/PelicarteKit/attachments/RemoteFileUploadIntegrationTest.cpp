/*
 * Exercises uploads from three sides: real scp transfers to a loopback sshd, folder answers faked
 * by a scripted ssh, and the helpers that choose names and routes. The sshd tests share a fixture
 * whose constructor builds a client configuration, tool arguments and a destination; tests alter
 * copies of these to provoke a failure. Tasks are run to their end with runTask, so a failed one
 * throws RemoteFileUploadError at the call. A folder has to be made before an upload into it,
 * because its path is an argument of that upload.
 */
#include "PelicarteKit/attachments/RemoteFileUpload.h"

#include "PelicarteCore/model/Server.h"

#include "support/RunTask.h"
#include "support/SshServerSuite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using testing::runTask;

// The scp route against the loopback sshd, reached through a client configuration's alias.
class RemoteFileUploadIntegration : public testing::SshServerSuite {
protected:
    // Members are initialised before this body runs, so the temporary directory already exists
    // when the path is composed.
    RemoteFileUploadIntegration() {
        // A copy: the server's set-up commands write their own alias over its file.
        const QString config = QDir(local.path()).filePath(QStringLiteral("ssh_config"));
        QFile::copy(server->writeClientConfig(QStringLiteral("uploadbox")), config);
        // Both ssh and scp accept -F, which makes them read this file instead of the user's own
        // configuration; the alias uploadbox is resolved there.
        tools.leadingArguments = {QStringLiteral("-F"), config};
        destination.server.authMethod = ServerAuthMethod::systemSSHConfig("uploadbox");
        // Copied once the arguments are set: a later change to tools alone does not reach
        // destination.
        destination.tools = tools;
    }

    // Uses EXPECT because gtest's ASSERT macros need a function returning void. The bytes are
    // flushed when file is destroyed at return, before a caller can hand the path to scp.
    QString localFile(const QString& name, const QByteArray& bytes) const {
        const QString path = QDir(local.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }
    // stat prints the permission bits in octal with a newline, which is trimmed: a private folder
    // gives "700". The path enters the shell command unquoted, so it must hold no spaces or shell
    // characters.
    static QString remoteMode(const QString& path) {
        return QString::fromUtf8(server->runAsKeyUser("stat -c %a " + path)).trimmed();
    }
    // Turns a failure into text that can be compared. A task that succeeds gives "(no error)", so
    // a test expecting a failure shows that text in its message; other exception types pass
    // through to gtest.
    static QString descriptionOf(QCoro::Task<QString>&& task) {
        try {
            runTask(std::move(task));
        } catch (const RemoteFileUploadError& error) {
            return error.description();
        }
        return QStringLiteral("(no error)");
    }

    // gtest builds a new fixture for each test, so each starts with its own folder, removed with
    // the fixture.
    QTemporaryDir local;
    RemoteFileUpload::SystemTools tools;
    RemoteFileUpload::Destination destination;
};

// Each upload goes into a private folder made for it; the file stays private there.
TEST_F(RemoteFileUploadIntegration, ScpPutsTheFileInAPrivateFolder) {
    QString folder;
    try {
        folder = runTask(RemoteFileUpload::makeRemoteFolder(destination));
    } catch (const RemoteFileUploadError& error) {
        // FAIL also returns from the test, so the checks below never run with an empty folder.
        FAIL() << error.description().toStdString();
    }
    EXPECT_TRUE(folder.startsWith("/tmp/pelicarte-upload.")) << folder.toStdString();
    EXPECT_EQ(remoteMode(folder), "700");
    // Asking again with the same destination must make another folder, not hand back the first.
    EXPECT_NE(runTask(RemoteFileUpload::makeRemoteFolder(destination)), folder);

    QString path;
    try {
        path = runTask(RemoteFileUpload::upload(localFile("shot.png", "png bytes"),
                                                QStringLiteral("20250102_030405.png"), folder,
                                                destination));
    } catch (const RemoteFileUploadError& error) {
        FAIL() << error.description().toStdString();
    }
    // The remote name comes from the second argument; the local name shot.png does not appear in
    // the result.
    EXPECT_EQ(path, folder + "/20250102_030405.png");
    EXPECT_EQ(server->runAsKeyUser("cat " + path), "png bytes");
    EXPECT_EQ(remoteMode(path), "600");
}

// scp's own complaint is quoted without its newline; a server that is not reached through the
// SSH configuration starts no program; neither route waits for a prompt.
TEST_F(RemoteFileUploadIntegration, FailuresGiveTheirSentences) {
    const QString file = localFile("notes", "text");
    // This overload takes the full remote path, and its parent folder does not exist, so the
    // failure comes from scp itself.
    const QString missing = descriptionOf(RemoteFileUpload::upload(
        file, QStringLiteral("/tmp/no-such-folder-here/notes.bin"), destination.server, tools));
    EXPECT_TRUE(missing.startsWith("Couldn't upload the file to the server. It reported: "))
        << missing.toStdString();
    EXPECT_TRUE(missing.contains("No such file or directory")) << missing.toStdString();
    EXPECT_FALSE(missing.endsWith('\n'));

    RemoteFileUpload::SystemTools absent = tools;
    // Nothing is ever created at this path, so any attempt to start scp from it fails.
    absent.scp = QDir(local.path()).filePath("no-scp-here");
    Server keyServer = destination.server;
    keyServer.authMethod = ServerAuthMethod::importedKey(QStringLiteral("k"));
    // With the same absent program, the answer is about the server's set-up and not about a failed
    // start, which shows that the authentication method is checked first.
    EXPECT_EQ(descriptionOf(
                  RemoteFileUpload::upload(file, QStringLiteral("/tmp/x.bin"), keyServer, absent)),
              "Image paste only works on servers set up with your system SSH config right now.");
    // A server using the system configuration does get as far as starting scp, and the failed
    // start is reported in the quoting form.
    EXPECT_TRUE(descriptionOf(RemoteFileUpload::upload(file, QStringLiteral("/tmp/x.bin"),
                                                       destination.server, absent))
                    .startsWith("Couldn't upload the file to the server. It reported: "));
    // A program that fails without a word.
    absent.scp = QStringLiteral("/bin/false");
    // /bin/false exits with a failure and prints nothing, so there is no complaint to quote and
    // fixed advice takes its place.
    EXPECT_EQ(descriptionOf(RemoteFileUpload::upload(file, QStringLiteral("/tmp/x.bin"),
                                                     destination.server, absent)),
              "Couldn't upload the file to the server. Please try again — if it keeps happening, "
              "check that you can write to /tmp on the server.");

    // Only the route changes and no connection is given, so making a folder and uploading must
    // both stop with the same sentence.
    RemoteFileUpload::Destination live = destination;
    live.route = RemoteFileUploadRoute::liveConnectionSFTP;
    EXPECT_EQ(descriptionOf(RemoteFileUpload::makeRemoteFolder(live)),
              "Connect to this server first — there's no open connection to send the file over.");
    EXPECT_EQ(descriptionOf(RemoteFileUpload::upload(file, QStringLiteral("n.bin"),
                                                     QStringLiteral("/tmp"), live)),
              "Connect to this server first — there's no open connection to send the file over.");
}

// The folder's name is typed into shells later: an answer with anything beyond it is refused.
TEST(RemoteFileUploadFolder, AnAnswerWithMoreThanTheFolderIsRefused) {
    const QTemporaryDir local;
    // The first three answers contain a well-formed name with ten characters after the dot, so
    // searching for one inside the answer would accept them; the whole answer has to match. The
    // last has only five characters there.
    for (const char* answer :
         {"/tmp/pelicarte-upload.AbCdEfGhIj; touch ~/x",
          "/tmp/pelicarte-upload.AbCdEfGhIj\ntouch ~/x", "x/tmp/pelicarte-upload.AbCdEfGhIj",
          "/tmp/pelicarte-upload.short"}) {
        SCOPED_TRACE(answer);
        const QString ssh = QDir(local.path()).filePath(QStringLiteral("ssh"));
        QFile script(ssh);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script ignores its arguments and prints the answer. Single quotes keep the
        // semicolon, tilde and newline literal, so an answer in this list must not contain a
        // single quote itself.
        script.write(QByteArray("#!/bin/sh\nprintf '%s\\n' '") + answer + "'\n");
        // Closing writes the bytes out and must come before the run, as Linux refuses to execute a
        // file that is still open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
        RemoteFileUpload::Destination destination;
        destination.server.authMethod = ServerAuthMethod::systemSSHConfig("box");
        destination.tools.ssh = ssh;
        try {
            runTask(RemoteFileUpload::makeRemoteFolder(destination));
            ADD_FAILURE() << "took the answer as a folder";
        } catch (const RemoteFileUploadError& error) {
            EXPECT_TRUE(error.description().contains("didn't make a private folder"))
                << error.description().toStdString();
        }
    }
}

// Names carry the local second; a name already handed out gets the next counter, and an
// extension that is not 1 to 16 letters or digits becomes "bin".
TEST(RemoteFileUploadNames, StampCounterAndSafeExtension) {
    const QDateTime at(QDate(2025, 1, 2), QTime(3, 4, 5));
    EXPECT_EQ(RemoteFileUpload::remoteFilename("png", {}, at), "20250102_030405.png");
    // The counter starts at 2: the plain name counts as the first.
    EXPECT_EQ(RemoteFileUpload::remoteFilename("png", {"20250102_030405.png"}, at),
              "20250102_030405_2.png");
    EXPECT_EQ(RemoteFileUpload::remoteFilename(
                  "png", {"20250102_030405.png", "20250102_030405_2.png"}, at),
              "20250102_030405_3.png");
    QSet<QString> crowded{"20250102_030405.png"};
    // Together with the plain name this takes 999 names. The check below fixes no form for the
    // next one, only that it is not among them.
    for (int n = 2; n <= 999; ++n)
        crowded.insert(QStringLiteral("20250102_030405_%1.png").arg(n));
    EXPECT_FALSE(crowded.contains(RemoteFileUpload::remoteFilename("png", crowded, at)));

    // Capitals are kept as given. "png\n" catches a pattern whose end anchor tolerates a final
    // newline, and "ünï" shows that only ASCII letters count. The last two rows sit on the limit:
    // 16 characters are kept, 17 become "bin".
    const struct {
        QString given;
        QString kept;
    } cases[] = {{"png", "png"},
                 {"TAR", "TAR"},
                 {"env", "env"},
                 {"", "bin"},
                 {"p g", "bin"},
                 {"sh;rm", "bin"},
                 {"$(id)", "bin"},
                 {"png\n", "bin"},
                 {"ünï", "bin"},
                 {"a234567890123456", "a234567890123456"},
                 {"a2345678901234567", "bin"}};
    for (const auto& c : cases)
        EXPECT_EQ(RemoteFileUpload::safeExtension(c.given), c.kept) << c.given.toStdString();
    // The file name goes through the same extension check: "a b" has a space, so it ends in .bin.
    EXPECT_EQ(RemoteFileUpload::remoteFilename("a b", {}, at), "20250102_030405.bin");
    EXPECT_EQ(RemoteFileUpload::uploadRoute(true), RemoteFileUploadRoute::liveConnectionSFTP);
    EXPECT_EQ(RemoteFileUpload::uploadRoute(false), RemoteFileUploadRoute::systemSCP);
}

} // namespace
} // namespace pelicarte
