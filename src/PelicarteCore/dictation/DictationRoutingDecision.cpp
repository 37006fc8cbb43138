/*
 * Lets dictation move to another target only when a different id is focused and a sentence
 * boundary is open; emitted text ending in a line break opens that boundary.
 */
#include "PelicarteCore/dictation/DictationRoutingDecision.h"

namespace pelicarte::DictationRoutingDecision {

bool shouldHandOff(const Focus& focus) {
    if (!focus.newlyFocusedId)
        return false;
    if (focus.currentTargetId && *focus.currentTargetId == *focus.newlyFocusedId)
        return false;
    return focus.atSentenceBoundary;
}

bool nextBoundaryState(const QString& afterEmitting, bool previous) {
    qsizetype end = afterEmitting.size();
    while (end > 0 && (afterEmitting[end - 1] == u' ' || afterEmitting[end - 1] == u'\t'))
        --end;
    // Text of blanks alone leaves the flag: after "one\n", emitting "  " keeps true.
    if (end == 0)
        return previous;
    const QChar last = afterEmitting[end - 1];
    return last == u'\n' || last == u'\r';
}

} // namespace pelicarte::DictationRoutingDecision
