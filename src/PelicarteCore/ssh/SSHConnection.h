#pragma once

#include "PelicarteCore/channel/SSHTerminalChannel.h"
#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/ssh/SSHError.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

// A link to one server for one piece of work: run commands, open terminals, upload a file, close.
// Shared by reference (std::shared_ptr) and kept alive by the caller while it awaits. Failures
// throw SSHError, CancellationError, or a platform error passed through.
//
// The public operations are non-virtual and forward to the protected do... hooks, so the
// overloads below never hide each other in implementations.
class SSHConnection {
public:
    virtual ~SSHConnection() = default;

    // What a command may print when its caller names no ceiling of its own.
    static constexpr qint64 defaultOutputCeiling = 16 * 1024 * 1024;

    // The command's output, within defaultOutputCeiling. Cancelling the token ends the wait with
    // CancellationError.
    QCoro::Task<QString> runCommand(QString command, CancellationToken cancellation = {});
    // The same, failing with outputCeilingExceeded (and a line in the diagnostics log) once the
    // standard output passes maxOutputBytes; the connections end the command there instead of
    // taking in all of it.
    QCoro::Task<QString> runCommandWithOutputCeiling(QString command, qint64 maxOutputBytes,
                                                     CancellationToken cancellation = {});
    static SSHError outputCeilingExceeded(qint64 maxOutputBytes);
    // What a command running past its connection's bound throws, on every transport: the
    // command took too long, whether or not the connection still answers.
    static SSHError commandTimedOut(double seconds);
    // What a command that exits with a status other than 0 throws, on every transport.
    static SSHError commandExited(int status);
    // What a command still running when its connection is closed throws.
    static SSHError closedUnderTheCommand();
    // What a connection throws when the server refuses it another channel while its link is up
    // (a cap on the sessions of one connection, OpenSSH's MaxSessions); why is the server's word.
    static SSHError channelRefused(const QString& why);
    static bool isChannelRefusal(const std::exception_ptr& failure);
    // Takes the pieces of a command's output, in order, on the awaiting thread.
    using OutputPieces = std::function<void(QByteArray)>;
    // The same, with the output handed to take piece by piece as it arrives, so that its reader
    // need not wait for the end of it; the pieces split the bytes anywhere.
    QCoro::Task<void> streamCommandOutput(QString command, qint64 maxOutputBytes, OutputPieces take,
                                          CancellationToken cancellation = {});
    QCoro::Task<std::shared_ptr<SSHTerminalChannel>> openTerminal(int initialColumns,
                                                                  int initialRows);
    // A transport's connection ends what it started and still runs, here and on the server: its
    // commands fail with closedUnderTheCommand, its terminals close (a lease on a shared
    // connection only gives the connection back). Never throws; closing twice closes once.
    QCoro::Task<void> close();
    QCoro::Task<void> uploadFile(QString localPath, QString remotePath);

    // An application-model command, within defaultOutputCeiling: the scope's interception hook
    // sees the call-site tag first and may refuse it (its error is thrown, the command is not
    // sent).
    QCoro::Task<QString> runCommand(QString appModelSite, QString command, AppModelTaskScope scope);
    // None when the command failed for any reason but cancellation (CancellationError is
    // rethrown).
    QCoro::Task<std::optional<QString>> runCommandOptional(QString appModelSite, QString command,
                                                           AppModelTaskScope scope);
    QCoro::Task<std::optional<QString>> runCommandOptional(QString command,
                                                           CancellationToken cancellation = {});

    // The connection's endpoint ("host:port") when it reports one.
    std::optional<QString> endpointKey() const;
    // False once a connection that reports its health can no longer carry new work.
    bool canCarryWork() const;

    // Passes the flag on to connections that can suppress their failure banner; others ignore
    // it.
    QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
    openTerminal(int initialColumns, int initialRows, bool suppressInitialFailureMessage);

protected:
    // A lease on a shared connection hands its work to the connection's hooks as they are.
    friend class SharedSSHConnectionLease;

    virtual QCoro::Task<QString> doRunCommand(QString command, CancellationToken cancellation) = 0;
    // By default the whole output is read, then measured.
    virtual QCoro::Task<QString> doRunCommandWithOutputCeiling(QString command,
                                                               qint64 maxOutputBytes,
                                                               CancellationToken cancellation);
    // By default the whole output is read, then handed on in one piece.
    virtual QCoro::Task<void> doStreamCommandOutput(QString command, qint64 maxOutputBytes,
                                                    OutputPieces take,
                                                    CancellationToken cancellation);
    virtual QCoro::Task<std::shared_ptr<SSHTerminalChannel>> doOpenTerminal(int initialColumns,
                                                                            int initialRows) = 0;
    virtual QCoro::Task<void> doClose() = 0;
    // By default a connection cannot upload: SSHError::other.
    virtual QCoro::Task<void> doUploadFile(QString localPath, QString remotePath);

private:
    void noteCeilingPassed(const SSHError& error, qint64 maxOutputBytes) const;
};

// Capabilities only some connections have, found with dynamic_cast on the connection object.
class SSHConnectionEndpointReporting {
public:
    virtual ~SSHConnectionEndpointReporting() = default;
    virtual std::optional<QString> reportedEndpointKey() const = 0;
};

// Whether the connection can still carry new work; one without this capability always can.
class SSHConnectionHealthReporting {
public:
    virtual ~SSHConnectionHealthReporting() = default;
    virtual bool isUsable() const = 0;
};

// A connection that shares one link per server on its own (OpenSSH's connection sharing): the
// same connection on another link of its own, by the link's number (0 is this one's).
class SSHConnectionLaneSelecting {
public:
    virtual ~SSHConnectionLaneSelecting() = default;
    virtual std::shared_ptr<SSHConnection> onLane(int lane) const = 0;
};

class SSHConnectionTerminalFailureMessageControlling {
public:
    virtual ~SSHConnectionTerminalFailureMessageControlling() = default;
    // With the flag set the channel writes no connection-failure banner into its stream.
    virtual QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
    openTerminalControllingFailureMessage(int initialColumns, int initialRows,
                                          bool suppressInitialFailureMessage) = 0;
};

} // namespace pelicarte
