#pragma once

#include "PelicarteCore/dispatch/OpenAIChatRequest.h"
#include "PelicarteCore/dispatch/WaitingDecisionSummary.h"

#include <QString>

#include <optional>

namespace pelicarte {

// The model request that sums up a session waiting on the user, and the reading of its answer.
// Idle: the agent finished its task; otherwise it is blocked on a question.
namespace WaitingDecisionSummarizer {

OpenAIChatRequest buildRequest(const QString& scrollbackTail, const QString& model, bool idle,
                               const QString& context);
QString systemPrompt(bool idle);
QString userContent(const QString& scrollbackTail, bool idle, const QString& context);
// None when the reply holds no object with a summary; never throws.
std::optional<WaitingDecisionSummary> decode(const QString& reply);

} // namespace WaitingDecisionSummarizer

} // namespace pelicarte
