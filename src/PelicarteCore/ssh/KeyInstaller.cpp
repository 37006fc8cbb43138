#include "PelicarteCore/ssh/KeyInstaller.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/ssh/InProcessSSHConnection.h"

namespace pelicarte::KeyInstaller {

namespace {

const QString category = QStringLiteral("keyinstall");

QString singleQuoted(QString text) {
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

QCoro::Task<void> closeDetached(std::shared_ptr<InProcessSSHConnection> connection) {
    auto closing = connection->close();
    co_await std::move(closing);
}

// The login's failure as the installer reports it.
Error loginError(const SSHError& error) {
    switch (error.kind()) {
    case SSHError::Kind::hostKeyMismatch:
        return Error::hostKeyChanged(QStringLiteral("Trusted ") + error.expectedFingerprint() +
                                     QStringLiteral(", but the server now presents ") +
                                     error.actualFingerprint() + QLatin1Char('.'));
    case SSHError::Kind::authenticationFailed:
        return Error::authenticationFailed();
    default:
        return Error::unreachable(error.rawMessage());
    }
}

} // namespace

Error::Error(Kind kind, QString detail)
    : m_kind(kind), m_detail(std::move(detail)), m_what(description().toStdString()) {}

Error Error::hostKeyChanged(const QString& detail) {
    return Error(Kind::hostKeyChanged, detail);
}
Error Error::unreachable(const QString& detail) {
    return Error(Kind::unreachable, detail);
}
Error Error::remoteCommandFailed(const QString& detail) {
    return Error(Kind::remoteCommandFailed, detail);
}
Error Error::other(const QString& detail) {
    return Error(Kind::other, detail);
}
Error Error::authenticationFailed() {
    return Error(Kind::authenticationFailed, {});
}

QString Error::description() const {
    switch (m_kind) {
    case Kind::hostKeyChanged:
        return QStringLiteral("This server's identity has changed since it was last trusted. If "
                              "you didn't rebuild or replace the server, stop \u2014 this can "
                              "indicate someone intercepting the connection.");
    case Kind::unreachable:
        return QStringLiteral("Couldn't reach the server: ") + m_detail;
    case Kind::remoteCommandFailed:
        return QStringLiteral("The server accepted the password but rejected the command: ") +
               m_detail;
    case Kind::other:
        return m_detail;
    case Kind::authenticationFailed:
        break;
    }
    return QStringLiteral("The server didn't accept that username and password. Double-check "
                          "both.");
}

QString installCommand(const QString& publicKeyLine) {
    const QString file = QStringLiteral("~/.ssh/authorized_keys");
    return QStringLiteral("mkdir -p ~/.ssh && chmod 700 ~/.ssh && "
                          // A last line without its line break would swallow the key.
                          "{ [ ! -s %1 ] || [ -z \"$(tail -c 1 %1)\" ] || echo >> %1; } && "
                          "printf '%s\\n' %2 >> %1 && chmod 600 %1 && sort -u %1 -o %1")
        .arg(file, singleQuoted(publicKeyLine));
}

QCoro::Task<void> installKey(QString publicKeyLine, QString hostname, int port, QString username,
                             QString password, std::shared_ptr<KnownHostsStoring> knownHosts,
                             int timeoutSeconds) {
    const QString endpoint = KnownHostsStoring::endpointKey(hostname, port);
    try {
        refuseUnsafeLoginNames(hostname, username);
    } catch (const SSHError& error) {
        throw Error::other(error.rawMessage());
    }
    DiagnosticLog::shared().info(category, QStringLiteral("Installing device key on ") + username +
                                               QLatin1Char('@') + endpoint +
                                               QStringLiteral(" using password auth"));

    SSHConnectionParameters parameters{hostname, port, username,
                                       SSHConnectionParameters::Password{password}, std::nullopt};
    std::shared_ptr<InProcessSSHConnection> connection;
    std::optional<Error> failure;
    try {
        auto opening = InProcessSSHConnection::open(
            std::move(parameters), std::move(knownHosts),
            InProcessSSHConnection::Options{static_cast<double>(timeoutSeconds)});
        connection = co_await std::move(opening);
    } catch (const SSHError& error) {
        DiagnosticLog::shared().error(category, QStringLiteral("Login to ") + endpoint +
                                                    QStringLiteral(" failed: ") + error.textForm());
        failure = loginError(error);
    }
    if (failure)
        throw *failure;

    try {
        auto installing = connection->runCommand(installCommand(publicKeyLine));
        co_await std::move(installing);
    } catch (const std::exception& error) {
        const QString detail = textFormOf(error);
        DiagnosticLog::shared().error(category,
                                      QStringLiteral("Signed in but key-install command failed "
                                                     "on ") +
                                          endpoint + QStringLiteral(": ") + detail);
        failure = Error::remoteCommandFailed(detail);
    }
    closeDetached(connection);
    if (failure)
        throw *failure;
    DiagnosticLog::shared().info(category, QStringLiteral("Device key installed on ") + endpoint);
}

} // namespace pelicarte::KeyInstaller
