#pragma once

#include "PelicarteCore/process/SystemCommandDeadlineScheduling.h"
#include "PelicarteCore/process/SystemCommandExecution.h"
#include "PelicarteCore/process/SystemCommandQuarantineReason.h"
#include "PelicarteCore/ssh/BoundedSSHConnection.h"
#include "PelicarteCore/ssh/CommandShells.h"
#include "PelicarteCore/ssh/StartedWork.h"
#include "PelicarteCore/ssh/SystemCommandExecutionMaking.h"
#include "PelicarteCore/ssh/SystemCommandLifecycle.h"
#include "PelicarteCore/ssh/SystemSSHTerminalChannel.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

// A connection through the system's own ssh and scp programs, so that everything in the user's
// ssh configuration applies. Commands run on its commands' shells, each an ssh child that lives
// as long as the shell; terminals and uploads take a child each. All share one master connection
// per alias through OpenSSH connection sharing in the private control folder.
class SystemSSHConnection : public BoundedSSHConnection,
                            public SSHConnectionTerminalFailureMessageControlling,
                            public SSHConnectionLaneSelecting {
public:
    using QuarantineObserver = std::function<void(SystemCommandQuarantineReason)>;
    using ControlMasterTeardown = std::function<void()>;

    static constexpr const char* sshExecutable = "/usr/bin/ssh";
    static constexpr const char* scpExecutable = "/usr/bin/scp";
    // As the in-process connection's.
    static constexpr double defaultCommandTimeoutSeconds = 90;
    // What ssh prints when the master connection's server refuses a session past its cap.
    static constexpr const char* masterRefusal = "Session open refused by peer";

    struct Options {
        // How uploads start scp; absent, the production child of /usr/bin/scp.
        std::shared_ptr<const SystemCommandExecutionMaking> uploadExecutions;
        std::shared_ptr<SystemCommandDeadlineScheduling> commandScheduler;
        QuarantineObserver commandQuarantineObserver;
        // Called when ssh fails under a commands' shell (status 255); by default ends the master.
        ControlMasterTeardown commandControlMasterTeardown;
        // How terminals and the commands' shells start ssh, and where the control folder is.
        SystemSSHTerminalChannel::Launch terminalLaunch;
        // The bound of one command, defaultCommandTimeoutSeconds when unset; past it the command
        // is ended and fails with commandTimedOut.
        std::optional<double> commandTimeoutSeconds;
    };

    // Never fails and starts nothing: an unreachable alias shows up at the first command.
    static QCoro::Task<std::shared_ptr<SystemSSHConnection>> open(QString hostAlias,
                                                                  std::optional<int> port);

    SystemSSHConnection(QString hostAlias, std::optional<int> port, Options options = {});

    QString hostAlias() const { return m_hostAlias; }
    std::optional<int> port() const { return m_port; }

    QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
    openTerminalControllingFailureMessage(int initialColumns, int initialRows,
                                          bool suppressInitialFailureMessage) override;
    // The same alias over the master connection of that lane.
    std::shared_ptr<SSHConnection> onLane(int lane) const override;

    // The command line of one remote command; the sharing options only with a control folder.
    static QStringList commandArguments(const QString& hostAlias, std::optional<int> port,
                                        const QString& controlSocketDir, const QString& command,
                                        int lane = 0);
    // Each lane of an alias is a master connection of its own.
    static QStringList controlMasterOptions(const QString& controlSocketDir, int lane = 0);
    // "-p" and the port, for a port other than 22.
    static QStringList portArguments(const QString& option, std::optional<int> port);
    static QStringList controlMasterExitArguments(const QString& hostAlias, std::optional<int> port,
                                                  const QString& controlSocketDir, int lane = 0);
    // Asks the master connection of the alias to exit; blocks for at most about four seconds.
    static void tearDownControlMaster(const QString& hostAlias, std::optional<int> port,
                                      const QString& controlSocketDir, int lane = 0);
    // The upload goes over the alias's shared connection too, with a control folder.
    static QStringList buildSCPUploadArguments(const QString& localPath, const QString& remotePath,
                                               const QString& hostAlias, std::optional<int> port,
                                               const QString& controlSocketDir, int lane = 0);
    static QString decodeCommandOutput(const QByteArray& bytes);
    // The banner a terminal shows when ssh failed before the remote side drew anything.
    static QString connectionFailureMessage(const QString& hostAlias, int status);
    // Throws SSHError::other for an alias ssh would read as an option.
    static void refuseOptionLikeAlias(const QString& hostAlias);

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
    // The command on one of the shells, within the command timeout; a close of the connection
    // ends it too.
    QCoro::Task<void> runOnShell(QString command, std::optional<qint64> maxOutputBytes,
                                 OutputPieces take, CancellationToken cancellation);
    // A fresh commands' shell's link: ssh running "exec sh" on the alias.
    static std::shared_ptr<CommandShellLink>
    openShellLink(const QString& hostAlias, std::optional<int> port, const Options& options);
    std::shared_ptr<SystemCommandLifecycle> uploadLifecycle(const QString& localPath,
                                                            const QString& remotePath) const;
    std::shared_ptr<SystemCommandLifecycle>
    makeLifecycle(SystemCommandExecution execution,
                  SystemCommandLifecycle::LaunchFailure launchFailure,
                  SystemCommandLifecycle::ExitResult exitResult, QString quarantineCategory,
                  QString quarantineSubject) const;

    const QString m_hostAlias;
    const std::optional<int> m_port;
    const Options m_options;
    // As given, for the same connection on another lane.
    const Options m_given;
    // What close() ends.
    const std::shared_ptr<StartedWork> m_started = std::make_shared<StartedWork>();
    const std::shared_ptr<CommandShells> m_shells;
};

} // namespace pelicarte
