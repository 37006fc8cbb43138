/*
 * Forwards the default texts and the reading of the reply to WaitingDecisionSummarizer, each
 * through its own virtual method, so a subclass can replace one and keep the others.
 */
#include "PelicarteKit/steering/WaitingSummaryRequests.h"

#include "PelicarteCore/dispatch/WaitingDecisionSummarizer.h"

namespace pelicarte {

QString WaitingSummaryRequests::systemPrompt(bool idle) const {
    return WaitingDecisionSummarizer::systemPrompt(idle);
}

QString WaitingSummaryRequests::userContent(const QString& scrollbackTail, bool idle,
                                            const QString& context) const {
    return WaitingDecisionSummarizer::userContent(scrollbackTail, idle, context);
}

std::optional<WaitingDecisionSummary> WaitingSummaryRequests::decode(const QString& reply) const {
    return WaitingDecisionSummarizer::decode(reply);
}

} // namespace pelicarte
