#pragma once

#include "PelicarteCore/channel/TerminalChannelIdentity.h"
#include "PelicarteCore/channel/TerminalForwardingSegment.h"
#include "PelicarteCore/channel/TerminalGeneratedReplyFramer.h"
#include "PelicarteCore/channel/TerminalOutboundDelivery.h"
#include "PelicarteCore/channel/TerminalReplyMode.h"
#include "PelicarteCore/model/Clock.h"

#include <QDateTime>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace pelicarte {

// Decides what of a pane's outbound traffic may reach its channel. Confined to the thread that
// made it: its operations run one at a time there, so a reply's authorisation check and the
// start of its write can never be separated by a mode change or a new channel.
class TerminalReplyAuthorityGate {
public:
    TerminalReplyAuthorityGate(std::shared_ptr<const Clock> clock,
                               std::int64_t maxBufferedReplyBytes, double maxReplyAge);

    void install(std::shared_ptr<SSHTerminalChannel> channel,
                 const TerminalChannelIdentity& identity, TerminalReplyMode mode);
    void activate(const TerminalChannelIdentity& identity, TerminalReplyMode mode);
    void invalidate();
    void updateMode(TerminalReplyMode mode, const TerminalChannelIdentity& matching);
    TerminalOutboundPreparation prepareOutbound(std::uint64_t generation,
                                                const QList<TerminalForwardingSegment>& segments,
                                                const QDateTime& now);
    TerminalOutboundPreparation prepareUnprovenUserInput(const QByteArray& bytes);
    bool canSendGeneratedReply(const TerminalGeneratedReplyAuthorization& authorization,
                               const SSHTerminalChannel* channel) const;

    bool holdsReplyBytes() const { return m_replyFramer.holdsBytes(); }

private:
    void invalidateGeneratedReplyAuthorization();
    void scheduleReplyExpiryIfNeeded(const TerminalChannelIdentity& identity);
    void flushExpiredReply(const TerminalChannelIdentity& matching, const QDateTime& now);
    static void appendDelivery(TerminalOutboundDelivery delivery,
                               QList<TerminalOutboundDelivery>& deliveries);

    const std::shared_ptr<const Clock> m_clock;
    std::shared_ptr<SSHTerminalChannel> m_channel;
    std::optional<TerminalChannelIdentity> m_authority;
    TerminalReplyMode m_mode = TerminalReplyMode::unknown;
    TerminalGeneratedReplyFramer m_replyFramer;
    // Owned by the gate, so a gate that is gone never fires it.
    QTimer m_replyExpiry;
    std::optional<TerminalChannelIdentity> m_replyExpiryIdentity;
    TerminalGeneratedReplyAuthorization m_generatedReplyAuthorization;
};

// Writes bytes on a channel, dropping a write error: replies and flushed fragments are best
// effort.
QCoro::Task<void> sendDroppingErrors(std::shared_ptr<SSHTerminalChannel> channel, QByteArray bytes);

} // namespace pelicarte
