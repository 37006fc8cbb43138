#include "PelicarteCore/ssh/LeasedTerminalChannel.h"

#include <utility>

namespace pelicarte {

class LeasedTerminalChannel::QueuedSending final : public LeasedTerminalChannel,
                                                   public SSHTerminalChannelQueuedSending {
public:
    using LeasedTerminalChannel::LeasedTerminalChannel;
};

std::shared_ptr<SSHTerminalChannel>
LeasedTerminalChannel::holdingChannel(std::shared_ptr<SSHTerminalChannel> channel,
                                      Release release) {
    if (dynamic_cast<const SSHTerminalChannelQueuedSending*>(channel.get()))
        return std::make_shared<QueuedSending>(std::move(channel), std::move(release));
    return std::make_shared<LeasedTerminalChannel>(std::move(channel), std::move(release));
}

LeasedTerminalChannel::LeasedTerminalChannel(std::shared_ptr<SSHTerminalChannel> channel,
                                             Release release)
    : m_channel(std::move(channel)), m_release(std::move(release)) {}

LeasedTerminalChannel::~LeasedTerminalChannel() {
    release();
}

void LeasedTerminalChannel::release() {
    if (!m_released.exchange(true))
        m_release();
}

QCoro::Task<void> LeasedTerminalChannel::send(QByteArray data) {
    return m_channel->send(std::move(data));
}

std::shared_ptr<TerminalChunkStream> LeasedTerminalChannel::receive() {
    return m_channel->receive();
}

QCoro::Task<void> LeasedTerminalChannel::resize(int columns, int rows) {
    return m_channel->resize(columns, rows);
}

QCoro::Task<void> LeasedTerminalChannel::close() {
    co_await m_channel->close();
    release();
}

bool LeasedTerminalChannel::remoteScreenDidDraw() const {
    return m_channel->remoteScreenDidDrawOrUnknown();
}

std::optional<TerminalCloseReason> LeasedTerminalChannel::closeReason() const {
    return m_channel->terminalCloseReason();
}

} // namespace pelicarte
