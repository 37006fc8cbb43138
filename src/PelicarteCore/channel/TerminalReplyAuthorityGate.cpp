/*
 * Outbound segments are turned into deliveries here: user input passes unchanged, while emulator
 * replies go through the framer and are stamped with the current authorisation token. The sender
 * is expected to ask canSendGeneratedReply() just before writing a reply, because the token or
 * channel may have changed since it was prepared. Installing, activating and invalidating replace
 * the channel state and drop any held reply. A single-shot timer gives up on a partial reply when
 * no further traffic arrives to complete it.
 */
#include "PelicarteCore/channel/TerminalReplyAuthorityGate.h"

#include <algorithm>
#include <chrono>

namespace pelicarte {

namespace {

TerminalGeneratedReplyAuthorization freshAuthorization() {
    return {QUuid::createUuid()};
}

} // namespace

TerminalReplyAuthorityGate::TerminalReplyAuthorityGate(std::shared_ptr<const Clock> clock,
                                                       std::int64_t maxBufferedReplyBytes,
                                                       double maxReplyAge)
    : m_clock(std::move(clock)), m_replyFramer(maxBufferedReplyBytes, maxReplyAge),
      m_generatedReplyAuthorization(freshAuthorization()) {
    m_replyExpiry.setSingleShot(true);
    m_replyExpiry.setTimerType(Qt::PreciseTimer);
    // The identity is cleared before the flush because it also marks the timer as armed; left set,
    // it would stop flushExpiredReply() from arming the timer again.
    QObject::connect(&m_replyExpiry, &QTimer::timeout, [this] {
        if (const auto identity = std::exchange(m_replyExpiryIdentity, std::nullopt))
            flushExpiredReply(*identity, m_clock->now());
    });
}

void TerminalReplyAuthorityGate::install(std::shared_ptr<SSHTerminalChannel> channel,
                                         const TerminalChannelIdentity& identity,
                                         TerminalReplyMode mode) {
    m_channel = std::move(channel);
    m_authority = identity;
    m_mode = mode;
    invalidateGeneratedReplyAuthorization();
}

void TerminalReplyAuthorityGate::activate(const TerminalChannelIdentity& identity,
                                          TerminalReplyMode mode) {
    m_channel.reset();
    m_authority = identity;
    m_mode = mode;
    invalidateGeneratedReplyAuthorization();
}

void TerminalReplyAuthorityGate::invalidate() {
    m_channel.reset();
    m_authority.reset();
    m_mode = TerminalReplyMode::unknown;
    invalidateGeneratedReplyAuthorization();
}

void TerminalReplyAuthorityGate::updateMode(TerminalReplyMode mode,
                                            const TerminalChannelIdentity& matching) {
    if (m_authority != matching)
        return;
    // A repeated sample of the same mode keeps replies already prepared valid; a real change makes
    // their token stale. Bytes held in the framer stay, and are judged by the new mode once they
    // complete or expire.
    if (mode != m_mode)
        m_generatedReplyAuthorization = freshAuthorization();
    m_mode = mode;
}

TerminalOutboundPreparation
TerminalReplyAuthorityGate::prepareOutbound(std::uint64_t generation,
                                            const QList<TerminalForwardingSegment>& segments,
                                            const QDateTime& now) {
    if (!m_authority || m_authority->generation != generation)
        return TerminalOutboundPreparation::makeStale();
    TerminalOutboundPreparation preparation{false, m_channel, {}, {}};
    for (const TerminalForwardingSegment& segment : segments) {
        if (segment.origin == TerminalOutboundOrigin::userInput) {
            appendDelivery(TerminalOutboundDelivery::userInput(segment.bytes),
                           preparation.deliveries);
            preparation.userInput += segment.bytes;
            continue;
        }
        const QByteArray framed = m_replyFramer.ingest(segment.bytes, generation, m_mode, now);
        appendDelivery(
            TerminalOutboundDelivery::emulatorGeneratedReply(framed, m_generatedReplyAuthorization),
            preparation.deliveries);
    }
    // This runs after the loop because a later segment may complete a reply that an earlier one
    // left open.
    scheduleReplyExpiryIfNeeded(*m_authority);
    return preparation;
}

TerminalOutboundPreparation
TerminalReplyAuthorityGate::prepareUnprovenUserInput(const QByteArray& bytes) {
    if (!m_authority)
        return TerminalOutboundPreparation::makeStale();
    return {false, m_channel, {TerminalOutboundDelivery::userInput(bytes)}, bytes};
}

// A null channel never matches, so after activate() replies are refused until a channel is
// installed.
bool TerminalReplyAuthorityGate::canSendGeneratedReply(
    const TerminalGeneratedReplyAuthorization& authorization,
    const SSHTerminalChannel* channel) const {
    return m_authority && m_channel && m_channel.get() == channel &&
           authorization == m_generatedReplyAuthorization;
}

void TerminalReplyAuthorityGate::invalidateGeneratedReplyAuthorization() {
    m_replyExpiry.stop();
    m_replyExpiryIdentity.reset();
    m_replyFramer.reset();
    m_generatedReplyAuthorization = freshAuthorization();
}

void TerminalReplyAuthorityGate::scheduleReplyExpiryIfNeeded(
    const TerminalChannelIdentity& identity) {
    if (!m_replyFramer.holdsBytes()) {
        m_replyExpiry.stop();
        m_replyExpiryIdentity.reset();
        return;
    }
    // A timer already running keeps its deadline, so further chunks do not postpone the expiry.
    if (m_replyExpiryIdentity)
        return;
    m_replyExpiryIdentity = identity;
    // An age of 1.0 becomes 1000 ms. The upper bound keeps the interval below 2,147,483,647, the
    // largest 32-bit int.
    const double milliseconds = std::clamp(m_replyFramer.maxAge() * 1000.0, 0.0, 2.0e9);
    m_replyExpiry.start(std::chrono::milliseconds(static_cast<qint64>(milliseconds)));
}

void TerminalReplyAuthorityGate::flushExpiredReply(const TerminalChannelIdentity& matching,
                                                   const QDateTime& now) {
    if (m_authority != matching)
        return;
    const QByteArray expired = m_replyFramer.flushIfExpired(now, m_mode);
    if (!expired.isEmpty()) {
        if (m_channel)
            sendDroppingErrors(m_channel, expired);
        return;
    }
    // The timer can fire before the held bytes are old enough. With a maximum age of 1 s, a reply
    // held at 0 s may be completed at 0.6 s by a batch that also opens another; at 1 s that one is
    // only 0.4 s old, so a new full wait starts.
    if (m_replyFramer.holdsBytes())
        scheduleReplyExpiryIfNeeded(matching);
}

void TerminalReplyAuthorityGate::appendDelivery(TerminalOutboundDelivery delivery,
                                                QList<TerminalOutboundDelivery>& deliveries) {
    if (delivery.bytes.isEmpty())
        return;
    // Only neighbours merge, which keeps the order of the event: user "a", user "b", a reply and
    // user "c" become "ab", the reply and "c". User deliveries all carry the default token, so
    // they compare equal.
    if (!deliveries.isEmpty() && deliveries.last().kind == delivery.kind &&
        deliveries.last().authorizedBy == delivery.authorizedBy) {
        deliveries.last().bytes += delivery.bytes;
        return;
    }
    deliveries.append(std::move(delivery));
}

// The channel and bytes are taken by value so that the coroutine keeps them alive while suspended,
// even when the caller does not await it.
QCoro::Task<void> sendDroppingErrors(std::shared_ptr<SSHTerminalChannel> channel,
                                     QByteArray bytes) {
    try {
        auto sending = channel->send(std::move(bytes));
        co_await std::move(sending);
    } catch (...) {
        // Best effort: the pane learns of a dead channel from its inbound stream.
    }
}

} // namespace pelicarte
