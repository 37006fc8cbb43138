#pragma once

#include "PelicarteCore/dispatch/DispatchCandidate.h"
#include "PelicarteCore/dispatch/DispatchLLMResponse.h"
#include "PelicarteCore/dispatch/DispatchPlan.h"
#include "PelicarteCore/dispatch/DraftHandlingDecision.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Everything on the Dispatch road that is not input or output: the spoken send keyword, the
// candidates shown to the routing model, its prompts, the reading of its reply and the plan.
// Characters are user-perceived characters.
namespace pelicarte::DispatchRouter {

inline constexpr qsizetype candidateCap = 24;
inline constexpr double recentHumanTypingWindow = 600.0;

// "send", "go", "dispatch", "submit"
const QSet<QString>& sendKeywords();

struct StrippedRequest {
    QString text;
    bool hadKeyword = false;

    bool operator==(const StrippedRequest&) const = default;
};

// The trimmed request without a trailing send keyword (and the punctuation after it); a single
// word is never stripped.
StrippedRequest stripTrailingSendKeyword(const QString& request);
// First occurrence of each id, preferred destinations first, then by recency rank, then by
// display name; at most candidateCap.
QList<DispatchCandidate> rankedCandidates(const QList<DispatchCandidate>& candidates);
QString systemPrompt();
QString userPrompt(const QString& request, const QList<DispatchCandidate>& candidates);
// The reply's first JSON object decoded; none when there is none or it does not decode.
std::optional<DispatchLLMResponse> parseResponse(const QString& reply);
// The first balanced JSON object of the text, braces inside strings not counted.
std::optional<QString> extractFirstJSONObject(const QString& text);
// Route to the candidate the reply names by exact id, else create a new session.
DispatchPlan resolvePlan(const DispatchLLMResponse& response,
                         const QList<DispatchCandidate>& candidates);
DraftHandlingDecision draftHandlingDecision(bool hasHumanDraft,
                                            std::optional<double> secondsSinceLastHumanKeystroke);

} // namespace pelicarte::DispatchRouter
