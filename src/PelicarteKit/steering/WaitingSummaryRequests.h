#pragma once

#include "PelicarteCore/dispatch/OpenAIChatClienting.h"
#include "PelicarteCore/dispatch/WaitingDecisionSummary.h"

#include <QString>

#include <memory>
#include <optional>

namespace pelicarte {

// The waiting summary request's client and texts and the reading of its reply. The texts and the
// reading are the product's own unless a subclass puts others.
class WaitingSummaryRequests {
public:
    virtual ~WaitingSummaryRequests() = default;
    // Asked once per request.
    virtual std::shared_ptr<OpenAIChatClienting> chat() = 0;
    virtual QString systemPrompt(bool idle) const;
    virtual QString userContent(const QString& scrollbackTail, bool idle,
                                const QString& context) const;
    virtual std::optional<WaitingDecisionSummary> decode(const QString& reply) const;
};

} // namespace pelicarte
