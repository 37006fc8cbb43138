#pragma once

#include "PelicarteCore/channel/SSHTerminalChannel.h"
#include "PelicarteCore/process/SystemChildProcess.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

// An interactive "ssh -tt" on a local pseudo-terminal: what the server's shell prints becomes
// the stream, sent bytes become keystrokes, a resize changes the local window size. When ssh
// fails before the remote side drew anything, its own message and a banner end the stream.
class SystemSSHTerminalChannel : public SSHTerminalChannel,
                                 public std::enable_shared_from_this<SystemSSHTerminalChannel> {
public:
    static constexpr std::size_t bufferCapChunks = 2048;

    struct Launch {
        QString executable = QStringLiteral("/usr/bin/ssh");
        // Put before the channel's own arguments (a configuration file with "-F" in tests).
        QStringList leadingArguments;
        // The control folder, asked afresh for each terminal and teardown; empty means no
        // connection sharing. AppPaths::sshControlMasterDirectory when unset.
        std::function<QString()> controlDirectory;
        // Which of the alias's master connections to share.
        int controlLane = 0;
    };

    // Opens the pseudo-terminal and starts ssh. Throws SSHError::other when no pseudo-terminal
    // is available, or the launch error.
    static std::shared_ptr<SystemSSHTerminalChannel>
    create(const QString& hostAlias, std::optional<int> port, int columns, int rows,
           bool suppressInitialFailureMessage, Launch launch);
    ~SystemSSHTerminalChannel() override;

    static QStringList terminalArguments(const QString& hostAlias, std::optional<int> port,
                                         const QString& controlSocketDir, int lane = 0);
    // The child's environment: the application's, with the terminal type, colour support and a
    // UTF-8 language when the application has none.
    static QStringList terminalEnvironment(const QStringList& applicationEnvironment);

    QCoro::Task<void> send(QByteArray data) override;
    std::shared_ptr<TerminalChunkStream> receive() override;
    QCoro::Task<void> resize(int columns, int rows) override;
    QCoro::Task<void> close() override;

    struct State;
    // Only create() builds channels; the key keeps the constructor usable by make_shared.
    class ConstructionKey {
        friend class SystemSSHTerminalChannel;
        ConstructionKey() = default;
    };
    SystemSSHTerminalChannel(ConstructionKey, std::shared_ptr<State> state,
                             std::shared_ptr<SystemChildProcess> process);

private:
    static void readLoop(std::weak_ptr<SystemSSHTerminalChannel> channel,
                         std::shared_ptr<State> state);
    static void processDidTerminate(std::weak_ptr<SystemSSHTerminalChannel> channel,
                                    std::shared_ptr<State> state, std::int32_t status);
    static void finishAfterFailure(std::weak_ptr<SystemSSHTerminalChannel> channel,
                                   std::shared_ptr<State> state, std::int32_t status);
    void shutDown();

    const std::shared_ptr<State> m_state;
    const std::shared_ptr<SystemChildProcess> m_process;
};

} // namespace pelicarte
