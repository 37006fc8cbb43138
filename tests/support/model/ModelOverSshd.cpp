/*
 * Runs an AppModel against a test SSH server. SetUp stores the client key and points box at the
 * server; the other helpers make the model, prepare sessions, files and scripts, or read back what
 * happened on the server.
 */
#include "support/model/ModelOverSshd.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "support/model/ConnectionFactoriesBy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace pelicarte::testing {

void ModelOverSshd::SetUp() {
    fixture.secretStore->save(server->clientPrivateKey(), boxKeyName());
    box.hostname = server->host();
    box.port = server->port();
    box.username = server->keyUser();
    box.authMethod = ServerAuthMethod::importedKey(boxKeyName());
}

AppModel& ModelOverSshd::makeModel(const QList<Server>& servers) {
    // The model comes first, because listServers saves through the service of fixture.model.
    AppModel& made = fixture.make();
    listServers(servers);
    return made;
}

void ModelOverSshd::listServers(const QList<Server>& servers) {
    saveServers(fixture.model->savedServersService(), servers);
}

Server ModelOverSshd::passwordServer(const QString& name, const QString& account) {
    // The password is stored under the same account name that authMethod carries below, which is
    // what links the two.
    fixture.dependencies.secretStore->save(SshServer::accountPassword().toUtf8(), account);
    Server made = namedServer(name);
    made.hostname = server->host();
    made.port = server->port();
    made.username = SshServer::ensurePasswordAccount();
    made.authMethod = ServerAuthMethod::password(account);
    return made;
}

void ModelOverSshd::useOutsideStoreConnections() {
    fixture.dependencies.backgroundConnectionFactoryProvider =
        pelicarte::testing::connectionFactoriesBy(
            [](std::shared_ptr<SecretStoring> secretStore,
               std::shared_ptr<KnownHostsStoring> knownHosts) {
                return std::make_shared<SSHConnectionFactory>(secretStore, knownHosts, false);
            });
}

void ModelOverSshd::endBackgroundWork() {
    EXPECT_TRUE(TaskHandle::stopAll(std::chrono::seconds(30)))
        << "the model's background work never ended";
    // deleteLater only takes effect when its event is delivered, so the deletions queued by the
    // work that just ended are carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<TmuxSession> ModelOverSshd::roster() const {
    // An empty list comes back both for a box without sessions and for one that was never listed.
    return fixture.model->sessionDirectory().sessionsByServerId().get().value(box.id);
}

QString ModelOverSshd::quoted(const QString& value) {
    return "'" + TmuxCommands::escape(value) + "'";
}

void ModelOverSshd::newSession(const QString& name) {
    tmux("tmux new-session -d -x 80 -y 24 -s " + quoted(name));
}

bool ModelOverSshd::exists(const QString& name, const QString& socket) {
    // The "=" asks tmux for an exact match; without it "work" would also find "work-2" by its
    // prefix. The closing true keeps the exit status zero when the session is absent, leaving the
    // echoed y as the answer.
    return tmux("tmux -L " + quoted(socket) + " has-session -t " + quoted("=" + name) +
                " 2>/dev/null && echo y; true")
               .trimmed() == "y";
}

int ModelOverSshd::attachedClients(const QString& name) {
    return tmux("tmux list-clients -t " + quoted("=" + name))
        .split('\n', Qt::SkipEmptyParts)
        .size();
}

QStringList ModelOverSshd::tmuxSessions(const QString& socket) {
    // With no tmux server on the socket the error is dropped and the list is empty.
    return tmux("tmux -L " + quoted(socket) +
                " list-sessions -F '#{session_name}' 2>/dev/null; true")
        .split('\n', Qt::SkipEmptyParts);
}

QStringList ModelOverSshd::launched(const QString& launcher) {
    QFile file(server->keyUserHome() + "/" + launcher + ".log");
    // A log that cannot be opened, as before the first launch, counts as no launches.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QString ModelOverSshd::writeFile(const QString& relative, const QByteArray& bytes,
                                 QIODevice::OpenMode mode) {
    const QString path = server->keyUserHome() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // The expectation does not end the function, so the path is returned even when the open
    // failed.
    EXPECT_TRUE(file.open(mode)) << path.toStdString();
    file.write(bytes);
    return path;
}

void ModelOverSshd::writeScript(const QString& name, const QByteArray& body) {
    // The shell must read a script as well as execute it, so accounts other than the owner get
    // both permissions.
    QFile::setPermissions(writeFile("bin/" + name, "#!/bin/sh\n" + body + "\n"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                              QFile::ReadOther | QFile::ExeOther);
}

void ModelOverSshd::killTmuxServers() {
    // Each socket belongs to a tmux server of its own, so each is killed separately. The -e test
    // skips the unexpanded pattern when there are no sockets.
    server->runAsKeyUser("for s in \"$TMUX_TMPDIR\"/tmux-$(id -u)/*; do [ -e \"$s\" ] && tmux "
                         "-S \"$s\" kill-server; done; true");
}

} // namespace pelicarte::testing
