#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace pelicarte {

// What Dispatch does when the target pane's input line may hold a human's draft.
enum class DraftHandlingDecision { deliverNormally, holdRecentlyTyped, replaceDraftThenRestore };

QString draftHandlingDecisionText(DraftHandlingDecision decision);
// Nothing for any text but the three names.
std::optional<DraftHandlingDecision> draftHandlingDecisionFromText(const QString& text);

inline size_t qHash(DraftHandlingDecision decision, size_t seed = 0) {
    return ::qHash(static_cast<int>(decision), seed);
}

} // namespace pelicarte
