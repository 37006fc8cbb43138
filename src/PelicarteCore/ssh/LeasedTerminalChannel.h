#pragma once

#include "PelicarteCore/channel/SSHTerminalChannel.h"

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <memory>

namespace pelicarte {

// A terminal on a shared connection: the channel as it is, with what it holds of the connection
// given back once it closes or goes.
class LeasedTerminalChannel : public SSHTerminalChannel,
                              public SSHTerminalChannelDrawReporting,
                              public SSHTerminalChannelCloseReasonReporting {
public:
    using Release = std::function<void()>;

    // Keeps the channel's capabilities: a channel that sends without blocking still does.
    static std::shared_ptr<SSHTerminalChannel>
    holdingChannel(std::shared_ptr<SSHTerminalChannel> channel, Release release);

    LeasedTerminalChannel(std::shared_ptr<SSHTerminalChannel> channel, Release release);
    ~LeasedTerminalChannel() override;
    LeasedTerminalChannel(const LeasedTerminalChannel&) = delete;
    LeasedTerminalChannel& operator=(const LeasedTerminalChannel&) = delete;

    QCoro::Task<void> send(QByteArray data) override;
    std::shared_ptr<TerminalChunkStream> receive() override;
    QCoro::Task<void> resize(int columns, int rows) override;
    QCoro::Task<void> close() override;
    bool remoteScreenDidDraw() const override;
    std::optional<TerminalCloseReason> closeReason() const override;

private:
    class QueuedSending;
    void release();

    const std::shared_ptr<SSHTerminalChannel> m_channel;
    const Release m_release;
    std::atomic<bool> m_released = false;
};

} // namespace pelicarte
