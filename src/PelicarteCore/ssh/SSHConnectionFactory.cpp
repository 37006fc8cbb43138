/*
 * Takes a saved server through three steps: resolveParameters reads its secret and fingerprint on
 * another thread, connect logs and posts the attempt, and open picks the transport by the kind of
 * authentication. A failure of open returns to connect, which logs it, posts it in translated form
 * and throws the original exception again. The members are set once in the constructor and are
 * const. The coroutines go on reading them after each wait, so the factory must outlive the tasks
 * it returns.
 */
#include "PelicarteCore/ssh/SSHConnectionFactory.h"

#include "PelicarteCore/concurrency/BlockingCall.h"
#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/model/SystemClock.h"
#include "PelicarteCore/ssh/DeviceKey.h"
#include "PelicarteCore/ssh/DeviceKeyFolder.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/ssh/StandardSSHTransports.h"

#include <QStringDecoder>

#include <system_error>

namespace pelicarte {

namespace {

const QString connectionCategory = QStringLiteral("connection");

// The two names differ for system SSH: the log label holds the host alias, the telemetry value
// only the fixed text system_ssh_config. Keep server-specific text out of telemetryValue.
struct LoginNames {
    QString logLabel;
    QString telemetryValue;
};

// System SSH is what remains after the two tests. Another alternative in the variant needs its own
// branch, since std::get throws std::bad_variant_access on it.
LoginNames loginNamesOf(const SSHConnectionParameters::Authentication& authentication) {
    if (std::holds_alternative<SSHConnectionParameters::PrivateKeyBytes>(authentication))
        return {QStringLiteral("key"), QStringLiteral("key")};
    if (std::holds_alternative<SSHConnectionParameters::Password>(authentication))
        return {QStringLiteral("password"), QStringLiteral("password")};
    return {QStringLiteral("system SSH config (") +
                std::get<SSHConnectionParameters::SystemSSH>(authentication).hostAlias +
                QLatin1Char(')'),
            QStringLiteral("system_ssh_config")};
}

QString descriptionOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return textFormOf(exception);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Strict, where QString::fromUtf8 would quietly put replacement characters into a damaged
// password. Stateless makes a sequence cut off at the end count as an error too, instead of being
// held for a next piece.
std::optional<QString> decodedUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode converts only when its result becomes a QString. With auto here, hasError would be
    // asked before any byte had been read.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

SSHConnectionFactory::SSHConnectionFactory(std::shared_ptr<SecretStoring> secretStore,
                                           std::shared_ptr<KnownHostsStoring> knownHosts,
                                           bool appStoreBuild, Dependencies dependencies)
    : m_secretStore(std::move(secretStore)), m_knownHosts(std::move(knownHosts)),
      m_appStoreBuild(appStoreBuild), m_dependencies([&] {
          // The member is const, so the gaps are filled before it is initialised. Parts the caller
          // supplied are kept. Telemetry gets no default and may stay null, which post checks.
          Dependencies filled = std::move(dependencies);
          if (!filled.transports)
              filled.transports = std::make_shared<StandardSSHTransports>();
          if (!filled.clock)
              filled.clock = std::make_shared<SystemClock>();
          if (!filled.deviceKeyFile)
              filled.deviceKeyFile = std::make_shared<DeviceKeyFolder>();
          return filled;
      }()) {}

SSHConnectionParameters SSHConnectionFactory::resolveParameters(const Server& server) const {
    // Having no stored fingerprint is not an error here: the empty optional goes into the
    // parameters as it is.
    const std::optional<QString> fingerprint =
        m_knownHosts->fingerprint(server.hostname, static_cast<int>(server.port));
    SSHConnectionParameters::Authentication authentication;
    switch (server.authMethod.kind) {
    case ServerAuthMethod::Kind::deviceKey:
    case ServerAuthMethod::Kind::importedKey: {
        const std::optional<QByteArray> key = loadPrivateKey(server.authMethod);
        // Both key kinds end here when neither the file copy nor the secret store has the key, so
        // the user gets the message to add it again instead of a failed login.
        if (!key)
            throw SSHError::authenticationFailed(QString::fromUtf8(missingKeyMessage));
        authentication = SSHConnectionParameters::PrivateKeyBytes{*key, std::nullopt};
        break;
    }
    case ServerAuthMethod::Kind::password: {
        const std::optional<QByteArray> bytes = m_secretStore->load(server.authMethod.payload);
        // An absent password and one that is not valid UTF-8 both end as nullopt, and so give the
        // same message.
        const std::optional<QString> password = bytes ? decodedUtf8(*bytes) : std::nullopt;
        if (!password)
            throw SSHError::authenticationFailed(QString::fromUtf8(missingPasswordMessage));
        authentication = SSHConnectionParameters::Password{*password};
        break;
    }
    // No secret is read in this case. The payload is the host alias, the only value that open
    // later hands to the system transport.
    case ServerAuthMethod::Kind::systemSSHConfig:
        authentication = SSHConnectionParameters::SystemSSH{server.authMethod.payload};
        break;
    }
    return SSHConnectionParameters{server.hostname, static_cast<int>(server.port), server.username,
                                   authentication, fingerprint};
}

// The device key's file copy comes first, as wherever the key is read, so the device signs in
// without a keyring too (none running, or a locked one).
std::optional<QByteArray>
SSHConnectionFactory::loadPrivateKey(const ServerAuthMethod& method) const {
    // Both conditions are needed: an imported key, or a device key saved under another account, is
    // read from the secret store alone.
    if (method.kind == ServerAuthMethod::Kind::deviceKey &&
        method.payload == DeviceKey::secretStoreAccount) {
        std::optional<Ed25519PrivateKey> fileCopy;
        try {
            fileCopy = DeviceKey::fromFile(*m_dependencies.deviceKeyFile->open());
        } catch (const std::exception&) {
            // No product folder: the secret store's copy is all there is.
        }
        // fromFile may also give no key without throwing; that case falls through to the secret
        // store just as the exception does.
        if (fileCopy)
            return fileCopy->rawRepresentation();
    }
    return m_secretStore->load(method.payload);
}

// The number for an SSHError is its kind's position in the enum, so reordering the kinds changes
// the posted codes. A std::system_error gives its category and value, such as generic#2; anything
// else gets one fixed code.
QString SSHConnectionFactory::errorCode(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SSHError& ssh) {
        return QStringLiteral("PelicarteCore.SSHError#") +
               QString::number(static_cast<int>(ssh.kind()));
    } catch (const std::system_error& system) {
        return QString::fromLatin1(system.code().category().name()) + QLatin1Char('#') +
               QString::number(system.code().value());
    } catch (...) {
        return QStringLiteral("std::exception#0");
    }
}

QCoro::Task<std::shared_ptr<SSHConnection>> SSHConnectionFactory::connect(Server server) {
    // Without a surface the posted events carry "unknown".
    co_return co_await connect(std::move(server), std::nullopt);
}

QCoro::Task<std::shared_ptr<SSHConnection>>
SSHConnectionFactory::connect(Server server, std::optional<QString> surface) {
    // The stores may block (the secret store waits on its unlock prompt): resolve off this thread.
    auto resolving =
        awaitBlockingCall([factory = *this, server] { return factory.resolveParameters(server); });
    // The lambda works on its own copies of the factory and the server. An error from the stores
    // is thrown out of this await, before the connecting line is logged or the attempt is posted.
    const SSHConnectionParameters parameters = co_await std::move(resolving);
    const LoginNames names = loginNamesOf(parameters.authentication);
    const QString endpoint = server.hostname + QLatin1Char(':') + QString::number(server.port);
    const QString surfaceName = surface.value_or(QStringLiteral("unknown"));

    DiagnosticLog::shared().record(DiagnosticLog::Level::info, connectionCategory,
                                   QStringLiteral("Connecting to ") + server.username +
                                       QLatin1Char('@') + endpoint + QStringLiteral(" via ") +
                                       names.logLabel);
    post(TelemetryEvent::make(TelemetryEvent::EventType::connectAttempt, connectionCategory,
                              QStringLiteral("connect attempt via ") + names.telemetryValue,
                              std::nullopt, surfaceName,
                              {{QStringLiteral("auth_method"), names.telemetryValue},
                               {QStringLiteral("port"), QString::number(server.port)}},
                              m_dependencies.clock->now()),
         server);

    // Kept beyond the handler because three later steps need it: the description, the error code
    // and the final rethrow.
    std::exception_ptr failure;
    try {
        // open takes the parameters by reference; they live in this coroutine's frame, which stays
        // until the await is over.
        std::shared_ptr<SSHConnection> connection = co_await open(parameters);
        DiagnosticLog::shared().record(DiagnosticLog::Level::info, connectionCategory,
                                       QStringLiteral("Connected to ") + endpoint);
        co_return connection;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString description = descriptionOf(failure);
    DiagnosticLog::shared().record(DiagnosticLog::Level::error, connectionCategory,
                                   QStringLiteral("Connect to ") + endpoint +
                                       QStringLiteral(" failed: ") + description);
    // Translation works from the description's text, not the exception's type, so rewording an
    // error can change the category and the message chosen here.
    const ConnectionDiagnostic diagnostic = ConnectionDiagnostics::translate(description);
    post(TelemetryEvent::make(TelemetryEvent::EventType::connectFailure,
                              telemetryLabel(diagnostic.category), diagnostic.userFacingMessage,
                              description, surfaceName,
                              {{QStringLiteral("auth_method"), names.telemetryValue},
                               {QStringLiteral("error_code"), errorCode(failure)}},
                              m_dependencies.clock->now()),
         server);
    // The caller gets the original exception with its type intact; the translated message goes
    // only into the event.
    std::rethrow_exception(failure);
}

// A coroutine with a reference parameter: the argument must live until the returned task has
// finished.
QCoro::Task<std::shared_ptr<SSHConnection>>
SSHConnectionFactory::open(const SSHConnectionParameters& parameters) {
    if (const auto* system =
            std::get_if<SSHConnectionParameters::SystemSSH>(&parameters.authentication)) {
        // Checked before the transport is touched, so this build never starts the system
        // connection. Since it throws inside open, connect logs and posts it like any other failed
        // attempt.
        if (m_appStoreBuild) {
            throw SSHError::other(QStringLiteral(
                "The App Store version of Pelicarte can't use your system SSH config (the “Use my "
                "SSH config” option, including ProxyJump/ProxyCommand). Add this server again "
                "with a private key or a password and it will connect."));
        }
        co_return co_await m_dependencies.transports->openSystemSSH(system->hostAlias);
    }
    // Key and password logins both come here. The known-hosts store goes along with the
    // parameters, which already hold the fingerprint read earlier.
    co_return co_await m_dependencies.transports->openInProcess(parameters, m_knownHosts);
}

// Does nothing without a sink. The host name and user name travel beside the event as a separate
// identity, so the sink is told which values are sensitive.
void SSHConnectionFactory::post(const TelemetryEvent& event, const Server& server) const {
    if (m_dependencies.telemetry)
        m_dependencies.telemetry->post(
            event, TelemetrySensitiveIdentity{server.hostname, server.username});
}

} // namespace pelicarte
