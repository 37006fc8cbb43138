#pragma once

#include "PelicarteCore/channel/TerminalReplyAuthorityGate.h"
#include "PelicarteCore/model/SystemClock.h"

#include <mutex>

namespace pelicarte {

// A pane's hold on its current channel. User input and emulator replies are tied to the attach
// they arose in: events of an older generation are dropped, and replies are written only under
// the current reply authorisation and in the modes the framer lets them through. Used from the
// pane's thread; current() may be read from any thread.
class TerminalChannelHandle {
public:
    explicit TerminalChannelHandle(
        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
        std::int64_t maxBufferedReplyBytes = TerminalGeneratedReplyFramer::defaultMaxBufferedBytes,
        double maxReplyAge = TerminalGeneratedReplyFramer::defaultMaxAge);
    TerminalChannelHandle(const TerminalChannelHandle&) = delete;
    TerminalChannelHandle& operator=(const TerminalChannelHandle&) = delete;

    std::shared_ptr<SSHTerminalChannel> current() const;

    // The gate authorises the new channel before current() shows it.
    void install(std::shared_ptr<SSHTerminalChannel> channel,
                 const TerminalChannelIdentity& identity, TerminalReplyMode mode);
    // current() is emptied before the gate stops authorising the old channel.
    void activate(const TerminalChannelIdentity& identity, TerminalReplyMode mode);
    void invalidate();
    void updateMode(TerminalReplyMode mode, const TerminalChannelIdentity& matching);

    TerminalOutboundPreparation prepareOutbound(std::uint64_t generation,
                                                const QList<TerminalForwardingSegment>& segments,
                                                const QDateTime& now);
    TerminalOutboundPreparation prepareUnprovenUserInput(const QByteArray& bytes);
    // Writes the reply only while its authorisation is current for this very channel object;
    // a write error is dropped.
    QCoro::Task<void> sendGeneratedReply(QByteArray bytes,
                                         TerminalGeneratedReplyAuthorization authorizedBy,
                                         std::shared_ptr<SSHTerminalChannel> channel);

    bool holdsReplyBytes() const { return m_gate.holdsReplyBytes(); }

private:
    void setCurrent(std::shared_ptr<SSHTerminalChannel> channel);

    mutable std::mutex m_currentLock;
    std::shared_ptr<SSHTerminalChannel> m_currentChannel;
    TerminalReplyAuthorityGate m_gate;
};

} // namespace pelicarte
