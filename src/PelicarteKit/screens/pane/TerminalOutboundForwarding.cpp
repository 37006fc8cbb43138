#include "PelicarteKit/screens/pane/TerminalOutboundForwarding.h"

#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"

#include "PelicarteCore/status/TerminalPromptInput.h"

#include <algorithm>

namespace pelicarte::TerminalOutboundForwarding {

namespace {

// Keys typed into the pane's current attach after its start failed find no authority: they are
// reported, where keys of an attach that is gone are dropped without a word.
bool typedIntoCurrentAttach(TerminalSessionModel& model, std::uint64_t generation,
                            const QList<TerminalForwardingSegment>& segments) {
    return generation == model.attachGate().currentGeneration() &&
           std::any_of(segments.begin(), segments.end(), [](const TerminalForwardingSegment& s) {
               return s.origin == TerminalOutboundOrigin::userInput && !s.bytes.isEmpty();
           });
}

void deliver(TerminalSessionModel& model, const TerminalOutboundPreparation& preparation) {
    if (preparation.stale)
        return;
    for (const TerminalOutboundDelivery& delivery : preparation.deliveries) {
        if (delivery.kind == TerminalOutboundDelivery::Kind::userInput) {
            model.writeUserInput(preparation.channel, delivery.bytes);
            continue;
        }
        if (!preparation.channel)
            continue;
        model.outboundWriter().enqueue([handle = model.channelHandle(),
                                        channel = preparation.channel, bytes = delivery.bytes,
                                        authorization = delivery.authorizedBy] {
            return handle->sendGeneratedReply(bytes, authorization, channel);
        });
    }
    if (preparation.userInput.isEmpty())
        return;
    model.recordUserTyped(preparation.userInput);
    if (const std::optional<QString> identity = model.paneIdentityString()) {
        Q_EMIT AppEventBus::shared().terminalUserTyped(
            *identity, {{QString::fromLatin1(AppEventBus::userTypedClearsInputLineKey),
                         TerminalPromptInput::clearsInputLine(preparation.userInput)}});
    }
}

} // namespace

void forward(TerminalSessionModel& model, std::uint64_t generation,
             const QList<TerminalForwardingSegment>& segments, const QDateTime& now) {
    const TerminalOutboundPreparation preparation =
        model.channelHandle()->prepareOutbound(generation, segments, now);
    if (preparation.stale && typedIntoCurrentAttach(model, generation, segments))
        model.warnKeystrokesDropped();
    deliver(model, preparation);
}

void forwardUnproven(TerminalSessionModel& model, const QByteArray& bytes) {
    const TerminalOutboundPreparation preparation =
        model.channelHandle()->prepareUnprovenUserInput(bytes);
    if (preparation.stale && !bytes.isEmpty())
        model.warnKeystrokesDropped();
    deliver(model, preparation);
}

} // namespace pelicarte::TerminalOutboundForwarding
