#pragma once

#include "support/model/AppModelFixture.h"

#include "PelicarteCore/model/TmuxSession.h"

#include "support/SshServerSuite.h"

namespace pelicarte::testing {

// The application model over the suite's real sshd: the sshd's client key in the secret store as
// "box-key", box pointing at the sshd and signing in with it, and no tmux server of the key user
// left running after a test. A suite's SetUp calls this one first, adds what its model needs to
// fixture.dependencies, then makes the model with makeModel.
class ModelOverSshd : public SshServerSuite {
protected:
    void SetUp() override;
    void TearDown() override { killTmuxServers(); }

    // The model, with box as its only server or with servers.
    AppModel& makeModel() { return makeModel({box}); }
    AppModel& makeModel(const QList<Server>& servers);
    // A server named name on the sshd signing in as the password user, whose password the
    // model's secret store keeps as account.
    Server passwordServer(const QString& name, const QString& account);

    // The model's background work connects through the real factory of a build from outside
    // the store.
    void useOutsideStoreConnections();

    // Cancels the work the model runs (its loops, a sweep under way, detached follow-ups) and
    // runs events until all of it has ended, so that none of it runs on once the model goes;
    // objects left for deletion go too, while what they point at is still there.
    static void endBackgroundWork();

    // box's sessions as the model last listed them.
    QList<TmuxSession> roster() const;

    static QString boxKeyName() { return QStringLiteral("box-key"); }
    // Runs command as the key user; returns its stdout.
    static QString tmux(const QString& command) {
        return QString::fromUtf8(server->runAsKeyUser(command));
    }
    static QString quoted(const QString& value);
    // A detached 80x24 session of the key user.
    static void newSession(const QString& name);
    static bool exists(const QString& name, const QString& socket = QStringLiteral("default"));
    static int attachedClients(const QString& name);
    // The key user's session names on socket.
    static QStringList tmuxSessions(const QString& socket = QStringLiteral("default"));
    // The calls of a stand-in launcher, as its log in the key user's home holds them: one line
    // a call, each argument in brackets.
    static QStringList launched(const QString& launcher);
    // Writes bytes to the file at relative in the key user's home, making its folders; returns
    // the file's path.
    static QString writeFile(const QString& relative, const QByteArray& bytes,
                             QIODevice::OpenMode mode = QIODevice::WriteOnly);
    // The key user's ~/bin/name: a shell script of body that anyone may run.
    static void writeScript(const QString& name, const QByteArray& body);
    // Every socket, not only the default one: tests also start servers with -L.
    static void killTmuxServers();

    AppModelFixture fixture;
    Server box = namedServer(QStringLiteral("Box"));

private:
    // Lists servers as the newest model's saved servers.
    void listServers(const QList<Server>& servers);
};

} // namespace pelicarte::testing
