/*
 * Merges a decision summary and a steering suggestion, either of which may be absent, into one
 * proposal. Reply, reason and option number are each picked separately, summary first, so they can
 * come from different sources. selectionFor() later compares the text being sent with the option
 * number kept here.
 */
#include "PelicarteKit/screens/waiting/WaitingRecommendation.h"

namespace pelicarte {

namespace {

// An option number wins over the suggestion's text: with number 2 and text "Yes", the reply is
// "2".
QString suggestedReply(const std::optional<SteeringSuggestion>& suggestion) {
    if (!suggestion)
        return QString();
    if (suggestion->selectionNumber)
        return QString::number(*suggestion->selectionNumber);
    return suggestion->text;
}

bool suggestionIsUsable(const std::optional<SteeringSuggestion>& suggestion) {
    return suggestion && (!suggestion->text.isEmpty() || suggestion->selectionNumber);
}

} // namespace

WaitingRecommendation
WaitingRecommendation::from(const std::optional<WaitingDecisionSummary>& summary,
                            const std::optional<SteeringSuggestion>& suggestion) {
    WaitingRecommendation result;
    if (summary && summary->selectionNumber)
        result.reply = QString::number(*summary->selectionNumber);
    else if (summary && !summary->recommendedReply.isEmpty())
        result.reply = summary->recommendedReply;
    else
        result.reply = suggestedReply(suggestion);

    if (summary && !summary->recommendedReason.isEmpty())
        result.reason = summary->recommendedReason;
    else if (suggestion)
        result.reason = suggestion->reason;

    // A summary with only text leaves this to the suggestion, so the reply can be "Go ahead" while
    // the option number is 2.
    if (summary && summary->selectionNumber)
        result.selectionNumber = *summary->selectionNumber;
    else if (suggestion)
        result.selectionNumber = suggestion->selectionNumber;

    // A summary heads the block even when its reply was borrowed from the suggestion. With nothing
    // to propose, the block stays a nudge.
    if (summary && !result.reply.isEmpty())
        result.block = Block::recommendation;
    else if (suggestionIsUsable(suggestion))
        result.block = Block::suggestion;
    return result;
}

std::optional<qint64> WaitingRecommendation::selectionFor(const QString& trimmedText) const {
    if (selectionNumber && trimmedText == QString::number(*selectionNumber))
        return selectionNumber;
    return std::nullopt;
}

} // namespace pelicarte
