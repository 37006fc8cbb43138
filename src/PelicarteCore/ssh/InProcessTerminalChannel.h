#pragma once

#include "PelicarteCore/channel/ChannelLivenessPolicy.h"
#include "PelicarteCore/channel/SSHTerminalChannel.h"
#include "PelicarteCore/channel/ScreenDrawAccumulator.h"
#include "PelicarteCore/ssh/SSHSessionWorker.h"

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <mutex>
#include <optional>

namespace pelicarte {

class InProcessSSHConnection;

// An interactive shell on a pseudo-terminal of the server, as one session channel of an
// in-process connection. Its output is read on the session's worker in short steps, so
// commands and probes on the same session run beside it.
class InProcessTerminalChannel final : public SSHTerminalChannel,
                                       public SSHTerminalChannelDrawReporting,
                                       public SSHTerminalChannelCloseReasonReporting,
                                       public SSHTerminalChannelQueuedSending {
    struct Passkey {};

public:
    static constexpr double standardSetupTimeoutSeconds = 15;
    static constexpr double closeWaitSeconds = 5;

    // Opens the PTY (TERM xterm-256color) and starts reading. Throws SSHError::other when the
    // server refuses the channel, PTY or shell, and SSHError::unreachable when it does not
    // answer within the setup bound.
    static QCoro::Task<std::shared_ptr<InProcessTerminalChannel>>
    open(std::shared_ptr<SSHSessionWorker> worker, int columns, int rows, QString host, int port,
         double setupTimeoutSeconds = standardSetupTimeoutSeconds);

    // The connection's terminal: the channel above with a liveness watchdog that ends it, and
    // closes the connection, when the link is declared dead.
    static QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
    openWatched(std::shared_ptr<InProcessSSHConnection> connection, int columns, int rows,
                ChannelLivenessPolicy liveness,
                double setupTimeoutSeconds = standardSetupTimeoutSeconds);

    // A probe of the session: "true" run as a command, bounded by timeoutSeconds.
    static QCoro::Task<ChannelLivenessPolicy::ProbeOutcome>
    runLivenessProbe(std::shared_ptr<InProcessSSHConnection> connection, double timeoutSeconds);

    struct Pty;
    struct State;
    InProcessTerminalChannel(Passkey, std::shared_ptr<SSHSessionWorker> worker,
                             std::shared_ptr<State> state, std::shared_ptr<Pty> pty);
    // Released without close(): the reader still stops and the session channel is freed.
    ~InProcessTerminalChannel() override;

    QCoro::Task<void> send(QByteArray data) override;
    std::shared_ptr<TerminalChunkStream> receive() override;
    QCoro::Task<void> resize(int columns, int rows) override;
    QCoro::Task<void> close() override;
    // Ends the channel at once with the reason, without waiting for the session channel.
    void markDead(TerminalCloseReason reason);

    std::optional<TerminalCloseReason> closeReason() const override;
    bool remoteScreenDidDraw() const override;
    QDateTime lastInboundAt() const;
    bool isClosed() const;

private:
    // Takes the PTY for ending: false when the channel had ended already.
    std::shared_ptr<Pty> end(TerminalCloseReason reason);
    std::shared_ptr<Pty> livePty() const;

    const std::shared_ptr<SSHSessionWorker> m_worker;
    const std::shared_ptr<State> m_state;
};

} // namespace pelicarte
