#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/concurrency/CrossThreadResult.h"
#include "PelicarteCore/persistence/KnownHostsStoring.h"
#include "PelicarteCore/ssh/BoundedSSHConnection.h"
#include "PelicarteCore/ssh/CommandShells.h"
#include "PelicarteCore/ssh/HostAddressResolving.h"
#include "PelicarteCore/ssh/LibsshHandles.h"
#include "PelicarteCore/ssh/SSHConnectionParameters.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/ssh/SSHSessionWorker.h"

#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pelicarte {

struct InProcessSSHConnectionOptions {
    // The bound of one command; past it the command fails with SSHConnection::commandTimedOut.
    double commandTimeoutSeconds = 90;
    // How long a command waits for the server to open its channel and start it: as long as the
    // session's blocking calls wait for an answer.
    double channelStartSeconds = 8;
    // The bound of a terminal's setup.
    double terminalSetupSeconds = 15;
    // How long a command's read gathers its output on the session's thread before it hands on
    // what has come, unless the reply ends first: a shorter reply wakes the caller's thread once,
    // a longer one once for each such span.
    double replyGatherSeconds = 0.1;
    // Where a server name's addresses come from; the system's resolver when unset.
    std::shared_ptr<const HostAddressResolving> addressResolver = {};
};

// A connection speaking SSH in process through libssh. Every libssh call of its session runs on
// the session's own worker thread; callers await from their thread and resume there. It never
// reconnects, never reads the user's ssh configuration, and checks host keys on first use.
class InProcessSSHConnection final : public BoundedSSHConnection,
                                     public SSHConnectionEndpointReporting,
                                     public SSHConnectionHealthReporting,
                                     public std::enable_shared_from_this<InProcessSSHConnection> {
    struct Passkey {};

public:
    using Options = InProcessSSHConnectionOptions;

    static constexpr long connectTimeoutSeconds = 8;

    // Connects, checks the host key against knownHosts (pinning a first one) and logs in. Tries
    // the name's addresses in turn until one answers, within one connect timeout. Throws SSHError.
    static QCoro::Task<std::shared_ptr<InProcessSSHConnection>>
    open(SSHConnectionParameters parameters, std::shared_ptr<KnownHostsStoring> knownHosts,
         Options options = {});

    InProcessSSHConnection(Passkey, SSHConnectionParameters parameters,
                           std::shared_ptr<SSHSessionWorker> worker, Options options);

    // Raw 32-byte Ed25519 keys and unencrypted OpenSSH ed25519 key files; everything else throws
    // SSHError::other with a sentence for the user.
    static SshKeyHandle parsePrivateKey(const QByteArray& bytes);

    // Runs body, bounded by seconds: on expiry throws SSHError::unreachable with the no-response
    // sentence and cancels the body's token. Cancelling `cancellation` ends the wait with
    // CancellationError.
    template <typename T>
    static QCoro::Task<T> withCommandTimeout(double seconds, QString host, int port,
                                             std::function<QCoro::Task<T>(CancellationToken)> body,
                                             CancellationToken cancellation = {});
    // The same, throwing `expired` on expiry.
    template <typename T>
    static QCoro::Task<T> withDeadline(double seconds, SSHError expired,
                                       std::function<QCoro::Task<T>(CancellationToken)> body,
                                       CancellationToken cancellation = {});

    // The bound's expiry: unreachable, naming the bound's whole seconds.
    static SSHError noResponseError(const QString& host, int port, double seconds);

    // What runCommand throws for an error of a command run.
    static std::exception_ptr translatedRunCommandError(std::exception_ptr error);

    std::optional<QString> reportedEndpointKey() const override;
    // Until it is closed or its link is lost.
    bool isUsable() const override;
    const SSHConnectionParameters& parameters() const { return m_parameters; }
    // The session's worker, for channels that share the session.
    const std::shared_ptr<SSHSessionWorker>& worker() const { return m_worker; }

protected:
    QCoro::Task<std::shared_ptr<SSHTerminalChannel>> doOpenTerminal(int initialColumns,
                                                                    int initialRows) override;
    QCoro::Task<void> doClose() override;
    QCoro::Task<void> doUploadFile(QString localPath, QString remotePath) override;

    QCoro::Task<QString> runBounded(QString command, std::optional<qint64> maxOutputBytes,
                                    CancellationToken cancellation) override;
    QCoro::Task<void> doStreamCommandOutput(QString command, qint64 maxOutputBytes,
                                            OutputPieces take,
                                            CancellationToken cancellation) override;

private:
    QCoro::Task<void> runStreaming(QString command, std::optional<qint64> maxOutputBytes,
                                   OutputPieces take, CancellationToken cancellation);
    template <typename T>
    static QCoro::Task<void> deliverOutcome(std::shared_ptr<CrossThreadResult<T>> outcome,
                                            QCoro::Task<T> body);

    const SSHConnectionParameters m_parameters;
    const std::shared_ptr<SSHSessionWorker> m_worker;
    const Options m_options;
    // Where its commands run.
    const std::shared_ptr<CommandShells> m_shells;
    mutable std::mutex m_closeLock;
    bool m_closed = false;
};

template <typename T>
QCoro::Task<void>
InProcessSSHConnection::deliverOutcome(std::shared_ptr<CrossThreadResult<T>> outcome,
                                       QCoro::Task<T> body) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(body);
            outcome->deliverValue();
        } else {
            outcome->deliverValue(co_await std::move(body));
        }
    } catch (...) {
        outcome->deliverError(std::current_exception());
    }
}

template <typename T>
QCoro::Task<T>
InProcessSSHConnection::withCommandTimeout(double seconds, QString host, int port,
                                           std::function<QCoro::Task<T>(CancellationToken)> body,
                                           CancellationToken cancellation) {
    return withDeadline<T>(seconds, noResponseError(host, port, seconds), std::move(body),
                           std::move(cancellation));
}

template <typename T>
QCoro::Task<T>
InProcessSSHConnection::withDeadline(double seconds, SSHError expired,
                                     std::function<QCoro::Task<T>(CancellationToken)> body,
                                     CancellationToken cancellation) {
    const CancellationToken race = cancellation.child();
    auto outcome = std::make_shared<CrossThreadResult<T>>();
    cancellation.onCancel([weak = std::weak_ptr(outcome)] {
        if (const auto pending = weak.lock())
            pending->deliverError(std::make_exception_ptr(CancellationError()));
    });
    // Runs on detached; whichever of body, timer and cancellation delivers first decides.
    deliverOutcome(outcome, body(race));

    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [outcome, expired] {
        outcome->deliverError(std::make_exception_ptr(expired));
    });
    const double milliseconds = std::clamp(seconds * 1000.0, 0.0, 2'000'000'000.0);
    timer.start(std::chrono::milliseconds(static_cast<qint64>(milliseconds)));

    struct CancelLoser {
        CancellationToken token;
        ~CancelLoser() { token.cancel(); }
    } const cancelLoser{race};
    co_return co_await outcome->value();
}

} // namespace pelicarte
