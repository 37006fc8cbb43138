/*
 * Converts draft decisions to names and back, with the switch as the one place where the names are
 * spelled.
 */
#include "PelicarteCore/dispatch/DraftHandlingDecision.h"

namespace pelicarte {

QString draftHandlingDecisionText(DraftHandlingDecision decision) {
    switch (decision) {
    case DraftHandlingDecision::deliverNormally:
        return QStringLiteral("deliverNormally");
    case DraftHandlingDecision::holdRecentlyTyped:
        return QStringLiteral("holdRecentlyTyped");
    case DraftHandlingDecision::replaceDraftThenRestore:
        return QStringLiteral("replaceDraftThenRestore");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<DraftHandlingDecision> draftHandlingDecisionFromText(const QString& text) {
    // Tries each decision's own name, matching exactly and with case. A new enumerator must be
    // added to this list as well as to the switch, or its name will not convert back.
    for (const DraftHandlingDecision decision :
         {DraftHandlingDecision::deliverNormally, DraftHandlingDecision::holdRecentlyTyped,
          DraftHandlingDecision::replaceDraftThenRestore}) {
        if (draftHandlingDecisionText(decision) == text)
            return decision;
    }
    return std::nullopt;
}

} // namespace pelicarte
