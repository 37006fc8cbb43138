#pragma once

#include "AppModelFixture.h"

#include "PelicarteKit/model/SavedServers.h"
#include "PelicarteKit/model/SessionDirectory.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

#include "support/SshServerSuite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace pelicarte::testing {

// The application model over the suite's real sshd: the sshd's client key in the keychain as
// "box-key", box pointing at the sshd and signing in with it, and no tmux server of the key user
// left running after a test. A suite's SetUp calls this one first, adds what its model needs to
// fixture.dependencies, then makes the model with makeModel.
class ModelOverSshd : public SshServerSuite {
protected:
    void SetUp() override {
        fixture.keychain->save(server->clientPrivateKey(), boxKeyName());
        box.hostname = server->host();
        box.port = server->port();
        box.username = server->keyUser();
        box.authMethod = ServerAuthMethod::importedKey(boxKeyName());
    }
    void TearDown() override { killTmuxServers(); }

    // The model, with box as its only server or with servers.
    template <typename Model = AppModel> Model& makeModel() { return makeModel<Model>({box}); }
    template <typename Model = AppModel> Model& makeModel(const QList<Server>& servers) {
        Model& made = fixture.make<Model>();
        made.savedServers().servers.set(servers);
        return made;
    }
    // A server named name on the sshd signing in as the password user, whose password the
    // model's keychain keeps as account.
    Server passwordServer(const QString& name, const QString& account) {
        fixture.dependencies.keychain->save(SshServer::accountPassword().toUtf8(), account);
        Server made = namedServer(name);
        made.hostname = server->host();
        made.port = server->port();
        made.username = SshServer::ensurePasswordAccount();
        made.authMethod = ServerAuthMethod::password(account);
        return made;
    }

    // The model's background work connects through the real factory of a build from outside
    // the store.
    void useOutsideStoreConnections() {
        fixture.dependencies.backgroundConnectionFactoryProvider =
            [](std::shared_ptr<KeychainStoring> keychain,
               std::shared_ptr<KnownHostsStoring> knownHosts) {
                return std::make_shared<SSHConnectionFactory>(keychain, knownHosts, false);
            };
    }

    // Cancels the work the model runs (its loops, a sweep under way, detached follow-ups) and
    // runs events until all of it has ended, so that none of it runs on once the model goes;
    // objects left for deletion go too, while what they point at is still there.
    static void endBackgroundWork() {
        EXPECT_TRUE(TaskHandle::stopAll(std::chrono::seconds(30)))
            << "the model's background work never ended";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // box's sessions as the model last listed them.
    QList<TmuxSession> roster() const {
        return fixture.model->sessionDirectory().sessionsByServerId.get().value(box.id);
    }

    static QString boxKeyName() { return QStringLiteral("box-key"); }
    // Runs command as the key user; returns its stdout.
    static QString tmux(const QString& command) {
        return QString::fromUtf8(server->runAsKeyUser(command));
    }
    static QString quoted(const QString& value) { return "'" + TmuxCommands::escape(value) + "'"; }
    // A detached 80x24 session of the key user.
    static void newSession(const QString& name) {
        tmux("tmux new-session -d -x 80 -y 24 -s " + quoted(name));
    }
    static bool exists(const QString& name, const QString& socket = QStringLiteral("default")) {
        return tmux("tmux -L " + quoted(socket) + " has-session -t " + quoted("=" + name) +
                    " 2>/dev/null && echo y; true")
                   .trimmed() == "y";
    }
    static int attachedClients(const QString& name) {
        return tmux("tmux list-clients -t " + quoted("=" + name))
            .split('\n', Qt::SkipEmptyParts)
            .size();
    }
    // The key user's session names on socket.
    static QStringList tmuxSessions(const QString& socket = QStringLiteral("default")) {
        return tmux("tmux -L " + quoted(socket) +
                    " list-sessions -F '#{session_name}' 2>/dev/null; true")
            .split('\n', Qt::SkipEmptyParts);
    }
    // The calls of a stand-in launcher, as its log in the key user's home holds them: one line
    // a call, each argument in brackets.
    static QStringList launched(const QString& launcher) {
        QFile file(server->keyUserHome() + "/" + launcher + ".log");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // Writes bytes to the file at relative in the key user's home, making its folders; returns
    // the file's path.
    static QString writeFile(const QString& relative, const QByteArray& bytes,
                             QIODevice::OpenMode mode = QIODevice::WriteOnly) {
        const QString path = server->keyUserHome() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(mode)) << path.toStdString();
        file.write(bytes);
        return path;
    }
    // The key user's ~/bin/name: a shell script of body that anyone may run.
    static void writeScript(const QString& name, const QByteArray& body) {
        QFile::setPermissions(writeFile("bin/" + name, "#!/bin/sh\n" + body + "\n"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                  QFile::ReadOther | QFile::ExeOther);
    }
    // Every socket, not only the default one: tests also start servers with -L.
    static void killTmuxServers() {
        server->runAsKeyUser("for s in \"$TMUX_TMPDIR\"/tmux-$(id -u)/*; do [ -e \"$s\" ] && tmux "
                             "-S \"$s\" kill-server; done; true");
    }

    AppModelFixture fixture;
    Server box = namedServer(QStringLiteral("Box"));
};

} // namespace pelicarte::testing
