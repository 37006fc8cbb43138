/*
 * Carries each public operation to the do... hook that a transport implements, and adds what all
 * transports share: the log line for a passed ceiling, the interception of application-model
 * commands and the common error values. Without overrides the hooks build on each other: streaming
 * calls the ceiling hook, which calls doRunCommand. Optional abilities are looked up on the object
 * itself at each call, with a fallback when they are absent. The ceiling is logged only in the
 * public methods, so a caller that goes straight to a hook gets the error without the log line.
 */
#include "PelicarteCore/ssh/SSHConnection.h"

#include "PelicarteCore/concurrency/NoneOnFailure.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/ssh/SSHError.h"

namespace pelicarte {

// Goes through the ceiling method rather than the hook, so that output past 16 * 1024 * 1024 =
// 16777216 bytes is logged here too.
QCoro::Task<QString> SSHConnection::runCommand(QString command, CancellationToken cancellation) {
    return runCommandWithOutputCeiling(std::move(command), defaultOutputCeiling,
                                       std::move(cancellation));
}

QCoro::Task<QString> SSHConnection::runCommandWithOutputCeiling(QString command,
                                                                qint64 maxOutputBytes,
                                                                CancellationToken cancellation) {
    try {
        auto running = doRunCommandWithOutputCeiling(std::move(command), maxOutputBytes,
                                                     std::move(cancellation));
        co_return co_await std::move(running);
    } catch (const SSHError& error) {
        // Only looks at the error; the bare throw below passes the same exception on to the
        // caller, whatever its kind.
        noteCeilingPassed(error, maxOutputBytes);
        throw;
    }
}

QCoro::Task<void> SSHConnection::streamCommandOutput(QString command, qint64 maxOutputBytes,
                                                     OutputPieces take,
                                                     CancellationToken cancellation) {
    try {
        auto streaming = doStreamCommandOutput(std::move(command), maxOutputBytes, std::move(take),
                                               std::move(cancellation));
        co_await std::move(streaming);
    } catch (const SSHError& error) {
        noteCeilingPassed(error, maxOutputBytes);
        throw;
    }
}

// A server's answer is outside input: one past its ceiling is logged, never its text.
void SSHConnection::noteCeilingPassed(const SSHError& error, qint64 maxOutputBytes) const {
    // The ceiling has no error kind of its own, so the error is compared with one built afresh for
    // the same limit. A transport therefore has to throw outputCeilingExceeded with the very
    // maxOutputBytes it was given: an error made for another number is passed on but not logged.
    if (error == outputCeilingExceeded(maxOutputBytes))
        DiagnosticLog::shared().error(
            QStringLiteral("connection"),
            QStringLiteral("A command on %1 printed more than %2 bytes; it was ended unread.")
                .arg(endpointKey().value_or(QStringLiteral("the server")))
                .arg(maxOutputBytes));
}

SSHError SSHConnection::outputCeilingExceeded(qint64 maxOutputBytes) {
    return SSHError::other(
        QStringLiteral("The command printed more than %1 bytes.").arg(maxOutputBytes));
}

// QString::number drops a needless fraction: 30.0 reads "30 s." and 2.5 reads "2.5 s."
SSHError SSHConnection::commandTimedOut(double seconds) {
    return SSHError::other(QStringLiteral("The command took longer than ") +
                           QString::number(seconds) + QStringLiteral(" s."));
}

SSHError SSHConnection::commandExited(int status) {
    return SSHError::remoteCommandFailed(
        status, QStringLiteral("Remote command exited with status %1.").arg(status));
}

SSHError SSHConnection::closedUnderTheCommand() {
    return SSHError::other(QStringLiteral("The connection was closed before the command ended."));
}

namespace {

// Shared by channelRefused, which writes it, and isChannelRefusal, which looks for it, so a change
// of wording cannot part the two.
const QString channelRefusalPrefix =
    QStringLiteral("The server refused this connection a new session: ");

} // namespace

SSHError SSHConnection::channelRefused(const QString& why) {
    return SSHError::other(channelRefusalPrefix + why);
}

// Rethrows the failure to learn its type, so the pointer must hold an exception. An exception that
// is not an SSHError counts as no refusal.
bool SSHConnection::isChannelRefusal(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SSHError& error) {
        // The kind alone is not enough: ceilings, timeouts and closed connections are of kind
        // other as well, and only the text's beginning tells a refusal from them.
        return error.kind() == SSHError::Kind::other &&
               error.text().startsWith(channelRefusalPrefix);
    } catch (...) {
        return false;
    }
}

QCoro::Task<QString> SSHConnection::doRunCommandWithOutputCeiling(QString command,
                                                                  qint64 maxOutputBytes,
                                                                  CancellationToken cancellation) {
    auto running = doRunCommand(std::move(command), std::move(cancellation));
    QString output = co_await std::move(running);
    // The limit counts UTF-8 bytes, not QString's 16-bit units: "é" is one unit but two bytes.
    // Output of exactly maxOutputBytes still passes.
    if (output.toUtf8().size() > maxOutputBytes)
        throw outputCeilingExceeded(maxOutputBytes);
    co_return output;
}

QCoro::Task<void> SSHConnection::doStreamCommandOutput(QString command, qint64 maxOutputBytes,
                                                       OutputPieces take,
                                                       CancellationToken cancellation) {
    auto running =
        doRunCommandWithOutputCeiling(std::move(command), maxOutputBytes, std::move(cancellation));
    // When the command fails or passes its ceiling, this throws and take is never called. A
    // command that succeeds without output still brings one call, with an empty array.
    const QString output = co_await std::move(running);
    take(output.toUtf8());
}

QCoro::Task<std::shared_ptr<SSHTerminalChannel>> SSHConnection::openTerminal(int initialColumns,
                                                                             int initialRows) {
    return doOpenTerminal(initialColumns, initialRows);
}

QCoro::Task<void> SSHConnection::close() {
    return doClose();
}

QCoro::Task<void> SSHConnection::uploadFile(QString localPath, QString remotePath) {
    return doUploadFile(std::move(localPath), std::move(remotePath));
}

QCoro::Task<QString> SSHConnection::runCommand(QString appModelSite, QString command,
                                               AppModelTaskScope scope) {
    // The hook must be awaited before runCommand is called: a refusal thrown from it leaves this
    // coroutine while the command has not yet been handed to the transport. Without a hook the
    // command goes straight on.
    if (const auto& hook = AppModelCommandInterception::handler(scope)) {
        auto approval = (*hook)(appModelSite);
        co_await std::move(approval);
    }
    auto run = runCommand(std::move(command), scope.cancellation());
    co_return co_await std::move(run);
}

QCoro::Task<std::optional<QString>>
SSHConnection::runCommandOptional(QString appModelSite, QString command, AppModelTaskScope scope) {
    return noneOnFailure(runCommand(std::move(appModelSite), std::move(command), std::move(scope)));
}

QCoro::Task<std::optional<QString>>
SSHConnection::runCommandOptional(QString command, CancellationToken cancellation) {
    return noneOnFailure(runCommand(std::move(command), std::move(cancellation)));
}

std::optional<QString> SSHConnection::endpointKey() const {
    // The capability classes are no bases of SSHConnection, so this is a cast across to another
    // base of the actual object; it gives null when the connection's class doesn't have it.
    if (const auto* reporting = dynamic_cast<const SSHConnectionEndpointReporting*>(this))
        return reporting->reportedEndpointKey();
    return std::nullopt;
}

// True only means that nothing reports the link as unusable: a connection without the health
// capability also answers true.
bool SSHConnection::canCarryWork() const {
    const auto* health = dynamic_cast<const SSHConnectionHealthReporting*>(this);
    return !health || health->isUsable();
}

QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
SSHConnection::openTerminal(int initialColumns, int initialRows,
                            bool suppressInitialFailureMessage) {
    // Without the capability the flag is dropped and the terminal opens as with the two-argument
    // overload.
    if (auto* controlling = dynamic_cast<SSHConnectionTerminalFailureMessageControlling*>(this))
        return controlling->openTerminalControllingFailureMessage(initialColumns, initialRows,
                                                                  suppressInitialFailureMessage);
    return doOpenTerminal(initialColumns, initialRows);
}

QCoro::Task<void> SSHConnection::doUploadFile(QString, QString) {
    // The co_return below is never reached, but it makes this function a coroutine. The error is
    // thus stored in the task and thrown where the caller awaits it, like other upload failures,
    // rather than at the call.
    throw SSHError::other(QStringLiteral("This connection type can't upload files over SFTP."));
    co_return;
}

} // namespace pelicarte
