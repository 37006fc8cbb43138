/*
 * Pairs a pane's current channel with the gate that decides what may be written to it. The channel
 * pointer has a mutex of its own for readers on other threads, and the gate is called outside that
 * lock. A new channel reaches the gate before it is published, and an old one is withdrawn before
 * the gate moves on, so a reader does not find a channel the gate has yet to learn of.
 */
#include "PelicarteCore/channel/TerminalChannelHandle.h"

namespace pelicarte {

TerminalChannelHandle::TerminalChannelHandle(std::shared_ptr<const Clock> clock,
                                             std::int64_t maxBufferedReplyBytes, double maxReplyAge)
    : m_gate(std::move(clock), maxBufferedReplyBytes, maxReplyAge) {}

std::shared_ptr<SSHTerminalChannel> TerminalChannelHandle::current() const {
    // The copy made under the lock gives the caller its own reference, which outlives a later
    // replacement.
    const std::lock_guard guard(m_currentLock);
    return m_currentChannel;
}

void TerminalChannelHandle::setCurrent(std::shared_ptr<SSHTerminalChannel> channel) {
    const std::lock_guard guard(m_currentLock);
    m_currentChannel = std::move(channel);
}

void TerminalChannelHandle::install(std::shared_ptr<SSHTerminalChannel> channel,
                                    const TerminalChannelIdentity& identity,
                                    TerminalReplyMode mode) {
    // The channel is copied here and moved only in the next step; the reverse order would hand the
    // gate a null pointer.
    m_gate.install(channel, identity, mode);
    setCurrent(std::move(channel));
}

void TerminalChannelHandle::activate(const TerminalChannelIdentity& identity,
                                     TerminalReplyMode mode) {
    // From here there is no current channel until install brings one.
    setCurrent(nullptr);
    m_gate.activate(identity, mode);
}

void TerminalChannelHandle::invalidate() {
    setCurrent(nullptr);
    m_gate.invalidate();
}

void TerminalChannelHandle::updateMode(TerminalReplyMode mode,
                                       const TerminalChannelIdentity& matching) {
    m_gate.updateMode(mode, matching);
}

TerminalOutboundPreparation
TerminalChannelHandle::prepareOutbound(std::uint64_t generation,
                                       const QList<TerminalForwardingSegment>& segments,
                                       const QDateTime& now) {
    return m_gate.prepareOutbound(generation, segments, now);
}

TerminalOutboundPreparation
TerminalChannelHandle::prepareUnprovenUserInput(const QByteArray& bytes) {
    return m_gate.prepareUnprovenUserInput(bytes);
}

// A refused reply ends the task without an error, so the caller cannot tell it from one that was
// written.
QCoro::Task<void>
TerminalChannelHandle::sendGeneratedReply(QByteArray bytes,
                                          TerminalGeneratedReplyAuthorization authorizedBy,
                                          std::shared_ptr<SSHTerminalChannel> channel) {
    if (!channel || !m_gate.canSendGeneratedReply(authorizedBy, channel.get()))
        co_return;
    // Started in the same turn as the check, before any other gate operation can run.
    auto sending = sendDroppingErrors(std::move(channel), std::move(bytes));
    co_await std::move(sending);
}

} // namespace pelicarte
