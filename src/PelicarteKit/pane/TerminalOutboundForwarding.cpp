/*
 * Turns what the terminal emits into writes on the pane's channel. The channel handle first
 * prepares the bytes, sorting typed input from generated replies; deliver then hands each piece on
 * in the order prepared, and finally records and announces what the user typed.
 */
#include "PelicarteKit/pane/TerminalOutboundForwarding.h"

#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/pane/TerminalSessionModel.h"

#include "PelicarteCore/status/TerminalPromptInput.h"

namespace pelicarte::TerminalOutboundForwarding {

namespace {

void deliver(TerminalSessionModel& model, const TerminalOutboundPreparation& preparation) {
    // A stale preparation is dropped whole: nothing is written, recorded or announced.
    if (preparation.stale)
        return;
    for (const TerminalOutboundDelivery& delivery : preparation.deliveries) {
        if (delivery.kind == TerminalOutboundDelivery::Kind::userInput) {
            model.writeUserInput(preparation.channel, delivery.bytes);
            continue;
        }
        // A generated reply without a channel is skipped, whereas typed input is still passed to
        // the model.
        if (!preparation.channel)
            continue;
        // The write runs later, so it owns its handle, channel, bytes and authorization and does
        // not touch the model.
        model.outboundWriter().enqueue([handle = model.channelHandle(),
                                        channel = preparation.channel, bytes = delivery.bytes,
                                        authorization = delivery.authorizedBy] {
            return handle->sendGeneratedReply(bytes, authorization, channel);
        });
    }
    // Generated replies alone do not count as typing, so they stop here.
    if (preparation.userInput.isEmpty())
        return;
    model.recordUserTyped(preparation.userInput);
    // Without a pane identity the typing is recorded but not announced.
    if (const std::optional<QString> identity = model.paneIdentityString()) {
        Q_EMIT AppEventBus::shared().terminalUserTyped(
            *identity, {{QString::fromLatin1(AppEventBus::userTypedClearsInputLineKey),
                         TerminalPromptInput::clearsInputLine(preparation.userInput)}});
    }
}

} // namespace

void forward(TerminalSessionModel& model, std::uint64_t generation,
             const QList<TerminalForwardingSegment>& segments, const QDateTime& now) {
    deliver(model, model.channelHandle()->prepareOutbound(generation, segments, now));
}

// For typed bytes that come with no generation or segments; they share the same delivery path.
void forwardUnproven(TerminalSessionModel& model, const QByteArray& bytes) {
    deliver(model, model.channelHandle()->prepareUnprovenUserInput(bytes));
}

} // namespace pelicarte::TerminalOutboundForwarding
