/*
 * Builds the ssh and scp command lines for one host alias, starts the children that run them, and
 * turns their ends into errors a caller can tell apart. Text commands and streamed ones meet in
 * runOnShell, which takes a shell from m_shells; a new shell's link comes from openShellLink. An
 * upload instead gets one scp child under a lifecycle built by uploadLifecycle and makeLifecycle.
 * Running work is registered in m_started, which doClose ends. Sharing and teardown work only
 * while their command lines agree on alias, port, control folder and lane, because together these
 * name the master's socket.
 */
#include "PelicarteCore/ssh/SystemSSHConnection.h"

#include "PelicarteCore/concurrency/CancellingDeadline.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/persistence/FileSystem.h"
#include "PelicarteCore/process/SystemChildProcess.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/ssh/SystemCommandShellLink.h"

#include <fcntl.h>

#include <csignal>

namespace pelicarte {

namespace {

constexpr double reapGraceSeconds = 2.0;
constexpr double forcedExitObservationSeconds = 2.0;
constexpr double quarantineBackstopSeconds = 30.0;
// Bounds only the wait in tearDownControlMaster. The header tells callers about this length of
// blocking, so the two change together.
constexpr double teardownGuardSeconds = 4.0;

// Rethrowing is the way to look inside an exception_ptr. The pointer must not be null, since
// rethrowing a null one is undefined.
QString messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return QString::fromLocal8Bit(exception.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Gives two list entries, so "BatchMode=yes" reaches ssh as the separate arguments "-o" and
// "BatchMode=yes".
QStringList option(const QString& value) {
    return {QStringLiteral("-o"), value};
}

// Lane 0 keeps the socket name every version used.
QString controlPath(const QString& controlSocketDir, int lane) {
    // ssh itself replaces %C with a hash of the connection's parameters, which keeps the socket
    // path short. For the folder /run/p, lane 0 gives "ControlPath=/run/p/cm-%C" and lane 2 gives
    // "ControlPath=/run/p/cm-%C-2".
    return QStringLiteral("ControlPath=") + controlSocketDir + QStringLiteral("/cm-%C") +
           (lane > 0 ? QLatin1Char('-') + QString::number(lane) : QString());
}

} // namespace

QCoro::Task<std::shared_ptr<SystemSSHConnection>>
SystemSSHConnection::open(QString hostAlias, std::optional<int> port) {
    co_return std::make_shared<SystemSSHConnection>(std::move(hostAlias), port);
}

// The initializers depend on the members' declaration order: m_hostAlias is set before the lambdas
// that copy it, m_options is filled from a copy of the argument, and only then does m_given take
// the argument itself. From here on the code reads defaults from m_options without checking for
// them.
SystemSSHConnection::SystemSSHConnection(QString hostAlias, std::optional<int> port,
                                         Options options)
    : m_hostAlias(std::move(hostAlias)), m_port(port), m_options([&] {
          Options filled = options;
          if (!filled.commandScheduler)
              filled.commandScheduler = std::make_shared<DispatchSystemCommandScheduler>();
          if (!filled.commandTimeoutSeconds)
              filled.commandTimeoutSeconds = defaultCommandTimeoutSeconds;
          // Must come before the teardown default below, which captures this function.
          if (!filled.terminalLaunch.controlDirectory)
              filled.terminalLaunch.controlDirectory = &AppPaths::sshControlMasterDirectory;
          if (!filled.commandControlMasterTeardown) {
              // Captures values and not the connection, so a link can still call it after the
              // connection is gone. The alias is taken from m_hostAlias because the parameter has
              // already been moved from.
              filled.commandControlMasterTeardown =
                  [alias = m_hostAlias, port, directory = filled.terminalLaunch.controlDirectory,
                   lane = filled.terminalLaunch.controlLane] {
                      // The folder is asked for at teardown, not when the connection is made.
                      tearDownControlMaster(alias, port, directory(), lane);
                  };
          }
          return filled;
      }()),
      m_given(std::move(options)),
      m_shells(std::make_shared<CommandShells>(
          [alias = m_hostAlias, port, filled = m_options](
              CancellationToken) -> QCoro::Task<std::shared_ptr<CommandShellLink>> {
              // Works on its own copies of the alias, port and filled options, so opening a shell
              // does not need the connection to be alive.
              co_return openShellLink(alias, port, filled);
          })) {}

std::shared_ptr<SSHConnection> SystemSSHConnection::onLane(int lane) const {
    // Starts from the options as given, not the filled ones. The default teardown in m_options has
    // captured this connection's lane, so copying it from lane 0 to lane 1 would make a failure on
    // lane 1 end lane 0's master. A teardown the caller supplied is carried over as it is.
    Options options = m_given;
    options.terminalLaunch.controlLane = lane;
    return std::make_shared<SystemSSHConnection>(m_hostAlias, m_port, std::move(options));
}

QStringList SystemSSHConnection::controlMasterOptions(const QString& controlSocketDir, int lane) {
    // Without a folder the socket path would become "/cm-%C" at the root, so sharing is left out
    // altogether.
    if (controlSocketDir.isEmpty())
        return {};
    // With "auto", ssh uses the master at this path or becomes it when there is none.
    // ControlPersist keeps that master in the background until it has been idle for 120 seconds.
    return option(QStringLiteral("ControlMaster=auto")) +
           option(controlPath(controlSocketDir, lane)) +
           option(QStringLiteral("ControlPersist=120s"));
}

QStringList SystemSSHConnection::portArguments(const QString& portOption, std::optional<int> port) {
    // A port of 22 is treated like no port: ssh then picks it from its configuration, or uses its
    // own default. The option's name is a parameter because ssh takes "-p" and scp takes "-P".
    if (!port || *port == 22)
        return {};
    return {portOption, QString::number(*port)};
}

QStringList SystemSSHConnection::commandArguments(const QString& hostAlias, std::optional<int> port,
                                                  const QString& controlSocketDir,
                                                  const QString& command, int lane) {
    // BatchMode makes ssh fail instead of prompting, as nobody could answer on these pipes. A new
    // host's key is accepted, a changed one is refused. Three unanswered probes five seconds apart
    // end a dead connection after about 15 seconds. The command stays a single argument after the
    // alias, and the options must precede both.
    return option(QStringLiteral("BatchMode=yes")) +
           option(QStringLiteral("StrictHostKeyChecking=accept-new")) +
           option(QStringLiteral("ConnectTimeout=8")) +
           option(QStringLiteral("ServerAliveInterval=5")) +
           option(QStringLiteral("ServerAliveCountMax=3")) +
           controlMasterOptions(controlSocketDir, lane) +
           portArguments(QStringLiteral("-p"), port) + QStringList{hostAlias, command};
}

QStringList SystemSSHConnection::controlMasterExitArguments(const QString& hostAlias,
                                                            std::optional<int> port,
                                                            const QString& controlSocketDir,
                                                            int lane) {
    // The path, port and alias have to match those the master was started with, since %C depends
    // on them; otherwise the request looks for another socket.
    return option(controlPath(controlSocketDir, lane)) +
           QStringList{QStringLiteral("-O"), QStringLiteral("exit")} +
           portArguments(QStringLiteral("-p"), port) + QStringList{hostAlias};
}

QStringList
SystemSSHConnection::buildSCPUploadArguments(const QString& localPath, const QString& remotePath,
                                             const QString& hostAlias, std::optional<int> port,
                                             const QString& controlSocketDir, int lane) {
    return controlMasterOptions(controlSocketDir, lane) +
           portArguments(QStringLiteral("-P"), port) +
           QStringList{localPath, hostAlias + QLatin1Char(':') + remotePath};
}

// Called before a command, an upload or a terminal starts its child, so the caller gets a readable
// error instead of a confusing one from ssh.
void SystemSSHConnection::refuseOptionLikeAlias(const QString& hostAlias) {
    if (hostAlias.startsWith(QLatin1Char('-')))
        throw SSHError::other(QStringLiteral("The host alias \"") + hostAlias +
                              QStringLiteral("\" can't be used because it begins with \"-\"."));
}

void SystemSSHConnection::tearDownControlMaster(const QString& hostAlias, std::optional<int> port,
                                                const QString& controlSocketDir, int lane) {
    // Returns quietly instead of throwing: by default this runs on a shell link's own thread,
    // where an escaping exception would end the process.
    if (controlSocketDir.isEmpty() || hostAlias.startsWith(QLatin1Char('-')))
        return;
    const int nullDevice = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Keeps the descriptor open past the launch and closes it on each way out.
    const filesystem::UniqueFd nullHolder(nullDevice);
    auto child = std::make_shared<SystemChildProcess>(
        QString::fromLatin1(sshExecutable),
        controlMasterExitArguments(hostAlias, port, controlSocketDir, lane));
    child->setStandardStreams({-1, nullDevice, nullDevice, std::nullopt});
    try {
        child->launch();
    } catch (const std::exception&) {
        return;
    }
    DispatchSystemCommandScheduler scheduler;
    // Scheduled only after a successful launch, so there is a process to signal. The weak pointer
    // keeps the timer from prolonging the child's life.
    const auto guard = scheduler.schedule(teardownGuardSeconds, [weakChild = std::weak_ptr(child)] {
        if (const auto running = weakChild.lock())
            running->signal(SIGTERM);
    });
    // Blocks until the child exits. If the request hangs, the guard's SIGTERM after four seconds
    // is what lets this return.
    child->waitForExit();
    guard->cancel();
}

QString SystemSSHConnection::decodeCommandOutput(const QByteArray& bytes) {
    // The qualification matters: an unqualified call would find this member again and recurse
    // without end.
    return pelicarte::decodeCommandOutput(bytes);
}

QString SystemSSHConnection::connectionFailureMessage(const QString& hostAlias, int status) {
    // Status 255 is what ssh returns for its own errors, such as a lost connection; other statuses
    // normally come from the remote side, so no automatic retry is promised for them.
    const QString advice =
        status == 255 ? QStringLiteral("If this was a temporary drop, Pelicarte will keep trying; "
                                       "use Reconnect if it stays here. ")
                      : QStringLiteral("Use Reconnect once you can reach the server. ");
    return QStringLiteral("\r\n[Pelicarte] Couldn't connect to ") + hostAlias +
           QStringLiteral(" — ssh exited with status ") + QString::number(status) +
           QStringLiteral(". The reason from ssh is shown just above this line. "
                          "Common causes: the server is unreachable (check your network or VPN), "
                          "the host's key changed, or your SSH key isn't loaded. ") +
           advice + QStringLiteral("\r\n");
}

std::shared_ptr<SystemCommandLifecycle>
SystemSSHConnection::makeLifecycle(SystemCommandExecution execution,
                                   SystemCommandLifecycle::LaunchFailure launchFailure,
                                   SystemCommandLifecycle::ExitResult exitResult,
                                   QString quarantineCategory, QString quarantineSubject) const {
    const QuarantineObserver observer = m_options.commandQuarantineObserver;
    // The execution is copied, not moved, because its process is needed again below for the
    // termination handler.
    auto lifecycle = std::make_shared<SystemCommandLifecycle>(
        execution, std::move(launchFailure), std::move(exitResult),
        SystemCommandLifecycle::Configuration{m_options.commandScheduler, reapGraceSeconds,
                                              forcedExitObservationSeconds,
                                              quarantineBackstopSeconds},
        [observer, quarantineCategory, quarantineSubject](SystemCommandQuarantineReason reason) {
            DiagnosticLog::shared().record(
                DiagnosticLog::Level::error, quarantineCategory,
                QStringLiteral("Cancelled ") + quarantineSubject +
                    QStringLiteral(" child entered quarantine before exit was observed; exact "
                                   "ownership was retained until observation (") +
                    reason.textForm() + QStringLiteral(")."));
            // The observer is optional, and calling an empty std::function would throw. The log
            // entry is written first, so it exists whatever the observer does.
            if (observer)
                observer(reason);
        });
    // Removed again by reaping or detaching the pipes, whichever ends the run.
    execution.process->setTerminationHandler([lifecycle] { lifecycle->processDidTerminate(); });
    return lifecycle;
}

QCoro::Task<QString> SystemSSHConnection::runBounded(QString command,
                                                     std::optional<qint64> maxOutputBytes,
                                                     CancellationToken cancellation) {
    // Pieces are gathered as raw bytes and decoded once at the end, so a character whose bytes are
    // split between two pieces is whole again by then.
    auto output = std::make_shared<QByteArray>();
    auto running = runOnShell(
        std::move(command), maxOutputBytes, [output](const QByteArray& piece) { *output += piece; },
        std::move(cancellation));
    // An error thrown here skips the decoding, and the output gathered so far is dropped.
    co_await std::move(running);
    co_return decodeCommandOutput(*output);
}

QCoro::Task<void> SystemSSHConnection::doStreamCommandOutput(QString command, qint64 maxOutputBytes,
                                                             OutputPieces take,
                                                             CancellationToken cancellation) {
    // Not a coroutine itself: it hands back runOnShell's task, so results and errors reach the
    // caller unchanged.
    return runOnShell(std::move(command), maxOutputBytes, std::move(take), std::move(cancellation));
}

// A run past the command timeout or a close of the connection cancels the command; the
// cancellation then reads as what caused it.
QCoro::Task<void> SystemSSHConnection::runOnShell(QString command,
                                                  std::optional<qint64> maxOutputBytes,
                                                  OutputPieces take,
                                                  CancellationToken cancellation) {
    refuseOptionLikeAlias(m_hostAlias);
    // The run gets a token of its own so that the deadline and a close can cancel it without
    // touching the caller's. Comparing the two afterwards shows who cancelled.
    const CancellationToken own = cancellation.child();
    const std::shared_ptr<void> held = m_started->hold(own);
    const double timeoutSeconds = *m_options.commandTimeoutSeconds;
    // The constructor has filled the timeout, so it can be read directly. The default of 90
    // seconds becomes 90000 milliseconds.
    const CancellingDeadline timeout(own,
                                     std::chrono::milliseconds(qRound64(timeoutSeconds * 1000)));
    try {
        auto running = m_shells->run(std::move(command), maxOutputBytes, std::move(take), own);
        if (const int status = co_await std::move(running); status != 0)
            throw commandExited(status);
        co_return;
    } catch (const CancellationError&) {
        // Checked first, so a caller who cancelled sees the cancellation even if the deadline has
        // passed as well.
        if (cancellation.isCancelled())
            throw;
    }
    if (timeout.passed())
        throw commandTimedOut(timeoutSeconds);
    // Neither the caller nor the deadline cancelled, which leaves doClose.
    throw closedUnderTheCommand();
}

std::shared_ptr<CommandShellLink> SystemSSHConnection::openShellLink(const QString& hostAlias,
                                                                     std::optional<int> port,
                                                                     const Options& options) {
    const SystemSSHTerminalChannel::Launch& launch = options.terminalLaunch;
    // The remote "exec sh" replaces the login shell with a plain sh that reads commands from the
    // link. Seeing masterRefusal on ssh's standard error makes the link end the child and report a
    // refused channel, while status 255 makes it call the teardown, so the next ssh can start a
    // new master.
    return SystemCommandShellLink::open(
        hostAlias,
        {launch.executable,
         launch.leadingArguments + commandArguments(hostAlias, port, launch.controlDirectory(),
                                                    QStringLiteral("exec sh"), launch.controlLane),
         masterRefusal, options.commandControlMasterTeardown});
}

QCoro::Task<void> SystemSSHConnection::doUploadFile(QString localPath, QString remotePath) {
    const std::shared_ptr<SystemCommandLifecycle> lifecycle =
        uploadLifecycle(localPath, remotePath);
    // This token has no parent and no deadline, so an upload is not subject to the command
    // timeout.
    const CancellationToken own;
    const std::shared_ptr<void> held = m_started->hold(own);
    try {
        co_await lifecycle->run(own);
        co_return;
    } catch (const CancellationError&) {
    }
    // Only a close of the connection cancels an upload.
    throw closedUnderTheCommand();
}

std::shared_ptr<SystemCommandLifecycle>
SystemSSHConnection::uploadLifecycle(const QString& localPath, const QString& remotePath) const {
    refuseOptionLikeAlias(m_hostAlias);
    const QStringList arguments = buildSCPUploadArguments(
        localPath, remotePath, m_hostAlias, m_port, m_options.terminalLaunch.controlDirectory(),
        m_options.terminalLaunch.controlLane);
    // Given executions take the place of the real scp but receive the same arguments.
    SystemCommandExecution execution =
        m_options.uploadExecutions
            ? m_options.uploadExecutions->execution(arguments)
            : SystemCommandExecution::foundation(QString::fromLatin1(scpExecutable), arguments);
    return makeLifecycle(
        std::move(execution),
        [](std::exception_ptr error) {
            return std::make_exception_ptr(SSHError::other(
                QStringLiteral("Couldn't start the file upload: ") + messageOf(error)));
        },
        [](const SystemCommandReapedOutput& output) -> QString {
            // Throwing here is how a failed scp reaches the awaiting doUploadFile, with scp's own
            // words. The empty string returned on success is ignored there.
            if (output.status != 0)
                throw SSHError::remoteCommandFailed(output.status, output.standardError.trimmed());
            return {};
        },
        QStringLiteral("system-scp"), QStringLiteral("upload"));
}

QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
SystemSSHConnection::doOpenTerminal(int initialColumns, int initialRows) {
    co_return co_await openTerminalControllingFailureMessage(initialColumns, initialRows, false);
}

QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
SystemSSHConnection::openTerminalControllingFailureMessage(int initialColumns, int initialRows,
                                                           bool suppressInitialFailureMessage) {
    refuseOptionLikeAlias(m_hostAlias);
    std::shared_ptr<SSHTerminalChannel> terminal =
        SystemSSHTerminalChannel::create(m_hostAlias, m_port, initialColumns, initialRows,
                                         suppressInitialFailureMessage, m_options.terminalLaunch);
    // Registered so that doClose can close it; the caller shares the same channel.
    m_started->hold(terminal);
    co_return terminal;
}

// Ends the commands, uploads, terminals and shells running now; the shared master stays for the
// alias's other connections, and work started later still runs.
QCoro::Task<void> SystemSSHConnection::doClose() {
    m_shells->endIdle();
    // Ending the registered work cancels the tokens held by running commands and uploads, which
    // then fail with closedUnderTheCommand. Terminals come back as a list and are closed one after
    // another, each awaited before the next.
    for (const std::shared_ptr<SSHTerminalChannel>& terminal : m_started->end())
        co_await terminal->close();
}

} // namespace pelicarte
