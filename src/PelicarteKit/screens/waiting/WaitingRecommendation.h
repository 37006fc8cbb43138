#pragma once

#include "PelicarteCore/dispatch/WaitingDecisionSummary.h"
#include "PelicarteCore/model/SteeringSuggestion.h"

#include <QString>

#include <optional>

namespace pelicarte {

// The reply a waiting card proposes, from the model's decision summary and its latest steering
// suggestion: the summary's option or text first, then the suggestion's.
struct WaitingRecommendation {
    // Which block heads the response area.
    enum class Block { recommendation, suggestion, nudge };

    QString reply;
    QString reason;
    std::optional<qint64> selectionNumber;
    Block block = Block::nudge;

    static WaitingRecommendation from(const std::optional<WaitingDecisionSummary>& summary,
                                      const std::optional<SteeringSuggestion>& suggestion);

    bool hasVisibleRecommendation() const { return block != Block::nudge; }
    // The option a send picks: the trimmed text must be the number exactly as an integer
    // writes itself ("3", never "03", "+3" or "3.").
    std::optional<qint64> selectionFor(const QString& trimmedText) const;
};

} // namespace pelicarte
