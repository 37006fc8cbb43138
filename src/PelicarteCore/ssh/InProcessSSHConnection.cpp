#include "PelicarteCore/ssh/InProcessSSHConnection.h"

#include "PelicarteCore/channel/ChannelLivenessWatchdog.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/ssh/Ed25519PrivateKey.h"
#include "PelicarteCore/ssh/HostKeyChangedError.h"
#include "PelicarteCore/ssh/InProcessCommandShellLink.h"
#include "PelicarteCore/ssh/InProcessTerminalChannel.h"
#include "PelicarteCore/ssh/SessionChannelStart.h"
#include "PelicarteCore/ssh/TrustOnFirstUseHostKeyValidator.h"

#include <QFile>
#include <QStringDecoder>

#include <QCoro/QCoroTimer>

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pelicarte {

namespace {

// The in-process client's own log lines (key parsing and connecting).
const QString clientCategory = QStringLiteral("ssh-client");
const QString sftpCategory = QStringLiteral("sftp");

// A login the server refused, as opposed to one that never reached it.
class AuthenticationRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command that ended with a non-zero exit status.
class CommandExitStatus : public std::exception {
public:
    explicit CommandExitStatus(int status) : m_status(status) {}
    int status() const { return m_status; }
    const char* what() const noexcept override { return "the command exited unsuccessfully"; }

private:
    int m_status;
};

[[noreturn]] void throwLibraryError(ssh_session session) {
    throw std::runtime_error(ssh_get_error(session));
}

void setOption(ssh_session session, ssh_options_e option, const void* value) {
    if (ssh_options_set(session, option, value) != SSH_OK)
        throwLibraryError(session);
}

// The presented host key in SSH wire format.
QByteArray serverHostKeyBlob(ssh_session session) {
    ssh_key rawKey = nullptr;
    if (ssh_get_server_publickey(session, &rawKey) != SSH_OK)
        throwLibraryError(session);
    const SshKeyHandle key(rawKey);
    char* encoded = nullptr;
    if (ssh_pki_export_pubkey_base64(key.get(), &encoded) != SSH_OK)
        throw std::runtime_error("the server's host key could not be read");
    const QByteArray blob = QByteArray::fromBase64(encoded);
    ssh_string_free_char(encoded);
    return blob;
}

struct Login {
    SSHConnectionParameters parameters;
    std::shared_ptr<ssh_key_struct> key; // else the password of the parameters
    std::shared_ptr<TrustOnFirstUseHostKeyValidator> validator;
};

// A connect that failed before the server's banner (refused, unreachable, timed out): nothing
// answered at that address, so another address of the name may.
class AddressUnanswered : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The name's addresses in the system resolver's order, each once.
class SystemAddresses final : public HostAddressResolving {
public:
    std::vector<QString> addresses(const QString& hostname) const override;
};

std::vector<QString> SystemAddresses::addresses(const QString& hostname) const {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(hostname.toUtf8().constData(), nullptr, &hints, &found) != 0)
        return {};
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, &::freeaddrinfo);
    std::vector<QString> addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        char text[NI_MAXHOST];
        if (::getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0,
                          NI_NUMERICHOST) != 0)
            continue;
        const QString address = QString::fromLatin1(text);
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    }
    return addresses;
}

void setTimeout(ssh_session session, std::chrono::microseconds timeout) {
    const long seconds = static_cast<long>(timeout.count() / 1'000'000);
    const long microseconds = static_cast<long>(timeout.count() % 1'000'000);
    setOption(session, SSH_OPTIONS_TIMEOUT, &seconds);
    setOption(session, SSH_OPTIONS_TIMEOUT_USEC, &microseconds);
}

// Runs on the worker, connecting to one numeric address of the name. The host key is checked
// (and a first one pinned) under the name, after key exchange and before any credential is sent.
void connectAndAuthenticate(ssh_session session, const Login& login, const QString& address,
                            std::chrono::microseconds connectTimeout) {
    const QByteArray user = login.parameters.username.toUtf8();
    const int port = login.parameters.port;
    const bool processConfig = false;
    setOption(session, SSH_OPTIONS_HOST, address.toUtf8().constData());
    setOption(session, SSH_OPTIONS_PORT, &port);
    setOption(session, SSH_OPTIONS_USER, user.constData());
    setTimeout(session, connectTimeout);
    setOption(session, SSH_OPTIONS_PROCESS_CONFIG, &processConfig);
    // A keystroke is one small packet: it leaves at once instead of waiting behind Nagle for the
    // acknowledgement of the one before, as ssh does for interactive sessions.
    const int noDelay = 1;
    setOption(session, SSH_OPTIONS_NODELAY, &noDelay);
    // Our own pins decide trust; libssh must not consult the user's known_hosts either.
    setOption(session, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
    setOption(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");

    if (ssh_connect(session) != SSH_OK) {
        if (ssh_get_serverbanner(session))
            throwLibraryError(session);
        // The library names the address it was given; the user knows the server by its name.
        throw AddressUnanswered(QString::fromUtf8(ssh_get_error(session))
                                    .replace(address, login.parameters.hostname)
                                    .toStdString());
    }
    // The login's own waits keep the whole bound, whatever share the connect had.
    setTimeout(session, std::chrono::seconds(InProcessSSHConnection::connectTimeoutSeconds));
    login.validator->validate(serverHostKeyBlob(session));

    const auto* password =
        std::get_if<SSHConnectionParameters::Password>(&login.parameters.authentication);
    const int result = login.key ? ssh_userauth_publickey(session, nullptr, login.key.get())
                                 : ssh_userauth_password(session, nullptr,
                                                         password->password.toUtf8().constData());
    if (result == SSH_AUTH_ERROR)
        throwLibraryError(session);
    if (result != SSH_AUTH_SUCCESS)
        throw AuthenticationRefused(QStringLiteral("Authentication failed: %1")
                                        .arg(QString::fromUtf8(ssh_get_error(session)))
                                        .toStdString());
}

std::shared_ptr<SSHSessionWorker> freshWorker() {
    SshSessionHandle session(ssh_new());
    if (!session)
        throw SSHError::other(QStringLiteral("Couldn't create an SSH session."));
    return std::make_shared<SSHSessionWorker>(std::move(session));
}

// Connects to the name's addresses in turn, each on a fresh session, until one answers, and logs
// in there: the worker of that session, or the failure of the last address tried.
QCoro::Task<std::shared_ptr<SSHSessionWorker>>
connectAtFirstAnsweringAddress(Login login, std::shared_ptr<const HostAddressResolving> resolver) {
    auto worker = freshWorker();
    auto resolving = worker->run([resolver, hostname = login.parameters.hostname](ssh_session) {
        std::vector<QString> addresses = resolver->addresses(hostname);
        // A name that does not resolve goes to the library as it stands, which says why.
        if (addresses.empty())
            addresses.push_back(hostname);
        return addresses;
    });
    const std::vector<QString> addresses = co_await std::move(resolving);

    using namespace std::chrono;
    const auto deadline =
        steady_clock::now() + seconds(InProcessSSHConnection::connectTimeoutSeconds);
    std::exception_ptr failure;
    for (std::size_t index = 0; index < addresses.size(); ++index) {
        // Each address left gets an even share of the time left, so one that never answers
        // leaves time for the rest.
        const auto share = duration_cast<microseconds>(deadline - steady_clock::now()) /
                           (addresses.size() - index);
        if (failure && share < milliseconds(1))
            break;
        if (!worker)
            worker = freshWorker();
        try {
            auto connecting =
                worker->run([login, address = addresses[index], share](ssh_session session) {
                    connectAndAuthenticate(session, login, address, share);
                });
            co_await std::move(connecting);
            co_return worker;
        } catch (const AddressUnanswered& error) {
            failure = std::current_exception();
            if (addresses.size() > 1)
                DiagnosticLog::shared().warning(
                    clientCategory, QStringLiteral("connect to ") +
                                        KnownHostsStoring::endpointKey(login.parameters.hostname,
                                                                       login.parameters.port) +
                                        QStringLiteral(" at ") + addresses[index] +
                                        QStringLiteral(" failed: ") +
                                        QString::fromUtf8(error.what()));
        } catch (...) {
            failure = std::current_exception();
            break;
        }
        // Its thread frees the session, and the session its socket, before the next one.
        worker.reset();
    }
    std::rethrow_exception(failure);
}

// The command on one of the connection's shells, as a result for withDeadline, which awaits a
// value; a non-zero exit throws CommandExitStatus. Holds only the shells, so it may outlive the
// connection it served.
QCoro::Task<bool> runToEnd(std::shared_ptr<CommandShells> shells, QString command,
                           std::optional<qint64> maxOutputBytes, SSHConnection::OutputPieces take,
                           CancellationToken cancellation) {
    auto running =
        shells->run(std::move(command), maxOutputBytes, std::move(take), std::move(cancellation));
    if (const int status = co_await std::move(running); status != 0)
        throw CommandExitStatus(status);
    co_return true;
}

bool isValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = decoder(bytes);
    return !decoder.hasError();
}

SshKeyHandle importOpenSSHKey(const QByteArray& text) {
    ssh_key key = nullptr;
    if (ssh_pki_import_privkey_base64(text.constData(), nullptr, nullptr, nullptr, &key) != SSH_OK)
        return nullptr;
    return SshKeyHandle(key);
}

// Runs on the worker. Writes in pieces: servers cap the size of one SFTP message.
void writeOverSftp(ssh_session session, sftp_session sftp, const QByteArray& path,
                   const QByteArray& data) {
    const SftpFileHandle file(
        sftp_open(sftp, path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    if (!file)
        throwLibraryError(session);
    constexpr qsizetype pieceBytes = 32768;
    for (qsizetype offset = 0; offset < data.size();) {
        const auto length = static_cast<size_t>(std::min(pieceBytes, data.size() - offset));
        const ssize_t written = sftp_write(file.get(), data.constData() + offset, length);
        if (written <= 0)
            throwLibraryError(session);
        offset += written;
    }
}

} // namespace

InProcessSSHConnection::InProcessSSHConnection(Passkey, SSHConnectionParameters parameters,
                                               std::shared_ptr<SSHSessionWorker> worker,
                                               Options options)
    : m_parameters(std::move(parameters)), m_worker(std::move(worker)), m_options(options),
      m_shells(std::make_shared<CommandShells>(
          [worker = m_worker, startSeconds = options.channelStartSeconds,
           gatherSeconds = options.replyGatherSeconds](CancellationToken cancellation) {
              using namespace std::chrono;
              const auto startBy = steady_clock::now() + duration_cast<steady_clock::duration>(
                                                             duration<double>(startSeconds));
              return InProcessCommandShellLink::open(
                  worker, startBy, duration_cast<milliseconds>(duration<double>(gatherSeconds)),
                  std::move(cancellation));
          })) {}

QCoro::Task<std::shared_ptr<InProcessSSHConnection>>
InProcessSSHConnection::open(SSHConnectionParameters parameters,
                             std::shared_ptr<KnownHostsStoring> knownHosts, Options options) {
    refuseUnsafeLoginNames(parameters.hostname, parameters.username);
    const QString endpoint = KnownHostsStoring::endpointKey(parameters.hostname, parameters.port);
    Login login{parameters, nullptr, nullptr};
    if (const auto* key =
            std::get_if<SSHConnectionParameters::PrivateKeyBytes>(&parameters.authentication)) {
        DiagnosticLog::shared().info(
            clientCategory,
            QStringLiteral("parsing private key (%1 bytes)").arg(key->bytes.size()));
        login.key =
            std::shared_ptr<ssh_key_struct>(parsePrivateKey(key->bytes).release(), LibsshDeleter());
        DiagnosticLog::shared().info(clientCategory,
                                     QStringLiteral("key parsed ok (ed25519); connecting to ") +
                                         endpoint + QStringLiteral(" as ") + parameters.username);
    } else if (std::holds_alternative<SSHConnectionParameters::SystemSSH>(
                   parameters.authentication)) {
        throw SSHError::other(
            QStringLiteral("InProcessSSHConnection does not handle systemSSH authentication."));
    }
    login.validator = std::make_shared<TrustOnFirstUseHostKeyValidator>(
        std::move(knownHosts), parameters.hostname, parameters.port);

    std::shared_ptr<SSHSessionWorker> worker;
    std::exception_ptr failure;
    try {
        auto connecting = connectAtFirstAnsweringAddress(
            login, options.addressResolver ? options.addressResolver
                                           : std::make_shared<SystemAddresses>());
        worker = co_await std::move(connecting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return std::make_shared<InProcessSSHConnection>(Passkey(), std::move(parameters),
                                                           std::move(worker), options);

    bool refusedLogin = false;
    QString description;
    try {
        std::rethrow_exception(failure);
    } catch (const AuthenticationRefused& error) {
        refusedLogin = true;
        description = QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        description = textFormOf(error);
    }
    DiagnosticLog::shared().error(clientCategory, QStringLiteral("connect to ") + endpoint +
                                                      QStringLiteral(" failed: ") + description);
    if (const auto mismatch = login.validator->recordedMismatch())
        throw SSHError::hostKeyMismatch(mismatch->expected, mismatch->actual);
    if (refusedLogin)
        throw SSHError::authenticationFailed(description);
    throw SSHError::unreachable(parameters.hostname, parameters.port, description);
}

SshKeyHandle InProcessSSHConnection::parsePrivateKey(const QByteArray& bytes) {
    if (const auto raw = Ed25519PrivateKey::fromRawRepresentation(bytes)) {
        if (SshKeyHandle key = importOpenSSHKey(raw->openSSHPrivateKeyText()))
            return key;
        throw SSHError::other(QStringLiteral("The device key couldn't be loaded."));
    }
    if (!isValidUtf8(bytes))
        throw SSHError::other(
            QStringLiteral("The private key couldn't be read. Please use an "
                           "ed25519 key (make one with: ssh-keygen -t ed25519)."));
    // Only OpenSSH containers count; PEM and PKCS#8 files fall to the unsupported sentence.
    SshKeyHandle key =
        bytes.contains("-----BEGIN OPENSSH PRIVATE KEY-----") ? importOpenSSHKey(bytes) : nullptr;
    if (key && ssh_key_type(key.get()) == SSH_KEYTYPE_ED25519)
        return key;
    if (key && ssh_key_type(key.get()) == SSH_KEYTYPE_RSA) {
        DiagnosticLog::shared().error(
            clientCategory,
            QStringLiteral(
                "RSA key supplied; unusable against modern servers (ssh-rsa/SHA-1 only)"));
        throw SSHError::other(QStringLiteral(
            "This looks like an RSA key, which today's SSH servers no longer accept from our "
            "connection (they require a newer signature than our SSH library can produce). "
            "Please use an ed25519 key instead: ssh-keygen -t ed25519"));
    }
    DiagnosticLog::shared().error(
        clientCategory,
        QStringLiteral("parsePrivateKey could not read %1-byte key").arg(bytes.size()));
    throw SSHError::other(QStringLiteral(
        "This private key type isn't supported. Please use an ed25519 key: ssh-keygen -t ed25519 "
        "(RSA and ECDSA keys aren't supported)."));
}

SSHError InProcessSSHConnection::noResponseError(const QString& host, int port, double seconds) {
    return SSHError::unreachable(host, port,
                                 QStringLiteral("No response from the server for %1s; the "
                                                "connection appears to have dropped.")
                                     .arg(static_cast<qint64>(seconds)));
}

std::exception_ptr InProcessSSHConnection::translatedRunCommandError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return std::make_exception_ptr(CancellationError());
    } catch (const CommandExitStatus& exit) {
        return std::make_exception_ptr(commandExited(exit.status()));
    } catch (const SSHError&) {
        return error;
    } catch (const std::exception& other) {
        return std::make_exception_ptr(SSHError::other(textFormOf(other)));
    } catch (...) {
        return std::make_exception_ptr(SSHError::other(QStringLiteral("unknown error")));
    }
}

std::optional<QString> InProcessSSHConnection::reportedEndpointKey() const {
    return KnownHostsStoring::endpointKey(m_parameters.hostname, m_parameters.port);
}

bool InProcessSSHConnection::isUsable() const {
    const std::lock_guard guard(m_closeLock);
    return !m_closed && !m_worker->linkLost();
}

QCoro::Task<QString> InProcessSSHConnection::runBounded(QString command,
                                                        std::optional<qint64> maxOutputBytes,
                                                        CancellationToken cancellation) {
    auto output = std::make_shared<QByteArray>();
    auto running = runStreaming(
        std::move(command), maxOutputBytes, [output](const QByteArray& piece) { *output += piece; },
        std::move(cancellation));
    co_await std::move(running);
    co_return QString::fromUtf8(*output); // invalid sequences become U+FFFD
}

QCoro::Task<void> InProcessSSHConnection::doStreamCommandOutput(QString command,
                                                                qint64 maxOutputBytes,
                                                                OutputPieces take,
                                                                CancellationToken cancellation) {
    return runStreaming(std::move(command), maxOutputBytes, std::move(take),
                        std::move(cancellation));
}

// The body outlives a timed-out wait until its token ends it: what it takes meanwhile goes to the
// pieces' owner, who has given up on them.
QCoro::Task<void> InProcessSSHConnection::runStreaming(QString command,
                                                       std::optional<qint64> maxOutputBytes,
                                                       OutputPieces take,
                                                       CancellationToken cancellation) {
    std::exception_ptr failure;
    try {
        auto running = withDeadline<bool>(
            m_options.commandTimeoutSeconds, commandTimedOut(m_options.commandTimeoutSeconds),
            [shells = m_shells, command, maxOutputBytes, take](CancellationToken token) {
                return runToEnd(shells, command, maxOutputBytes, take, std::move(token));
            },
            std::move(cancellation));
        co_await std::move(running);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    std::rethrow_exception(translatedRunCommandError(failure));
}

// A terminal the server refuses a session while an idle commands' shell holds one gets that
// session: the shell ends, and the terminal is tried again until the server has let go of it.
QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
InProcessSSHConnection::doOpenTerminal(int initialColumns, int initialRows) {
    constexpr int retriesAfterGivingBack = 10;
    constexpr auto settling = std::chrono::milliseconds(100);
    // The waits between tries must not outlive the connection they try on.
    const std::shared_ptr<InProcessSSHConnection> self = shared_from_this();
    for (int retry = 0;; ++retry) {
        try {
            auto opening = InProcessTerminalChannel::openWatched(
                self, initialColumns, initialRows, ChannelLivenessWatchdog::standardPolicy(),
                m_options.terminalSetupSeconds);
            co_return co_await std::move(opening);
        } catch (const SSHError&) {
            const bool refused = isChannelRefusal(std::current_exception());
            if (!refused || (retry == 0 ? !m_shells->endIdle() : retry > retriesAfterGivingBack))
                throw;
        }
        co_await QCoro::sleepFor(settling);
    }
}

QCoro::Task<void> InProcessSSHConnection::doClose() {
    {
        const std::lock_guard guard(m_closeLock);
        if (std::exchange(m_closed, true))
            co_return;
    }
    auto disconnecting = m_worker->disconnect();
    co_await std::move(disconnecting);
}

QCoro::Task<void> InProcessSSHConnection::doUploadFile(QString localPath, QString remotePath) {
    auto uploading = m_worker->run([localPath, remotePath](ssh_session session) {
        QFile file(localPath);
        if (!file.open(QIODevice::ReadOnly))
            throw SSHError::other(QStringLiteral("Couldn't read the local file to upload: ") +
                                  file.errorString());
        const QByteArray data = file.readAll();

        // Freed at the end of this job: a later job could come after a disconnect, which frees
        // the SFTP channel underneath.
        const SftpSessionHandle sftp(sftp_new(session));
        if (!sftp || sftp_init(sftp.get()) != SSH_OK) {
            const QString reason = QString::fromUtf8(ssh_get_error(session));
            DiagnosticLog::shared().error(sftpCategory,
                                          QStringLiteral("Opening SFTP failed: ") + reason);
            throw SSHError::other(
                QStringLiteral("Couldn't open an SFTP channel to upload the file: ") + reason);
        }
        try {
            writeOverSftp(session, sftp.get(), remotePath.toUtf8(), data);
        } catch (const std::exception& error) {
            const QString reason = QString::fromUtf8(error.what());
            DiagnosticLog::shared().error(sftpCategory, QStringLiteral("SFTP write to ") +
                                                            remotePath +
                                                            QStringLiteral(" failed: ") + reason);
            throw SSHError::other(
                QStringLiteral("Couldn't write the file to the server over SFTP: ") + reason);
        }
        DiagnosticLog::shared().info(sftpCategory,
                                     QStringLiteral("Uploaded %1 bytes to ").arg(data.size()) +
                                         remotePath + QStringLiteral(" via SFTP"));
    });
    co_await std::move(uploading);
}

} // namespace pelicarte
