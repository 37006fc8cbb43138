/*
 * Spaces out topic requests: 200 characters at least, then 300 s between them, a wait that a final
 * request skips.
 */
#include "DictationKit/meeting/MeetingSummaryGate.h"

namespace dictation {

bool MeetingSummaryGate::shouldSummarize(qsizetype strippedLength, const QDateTime& now,
                                         bool isFinal) const {
    if (strippedLength < minimumTranscriptLength)
        return false;
    if (isFinal || !lastSummarizedAt)
        return true;
    return double(lastSummarizedAt->msecsTo(now)) / 1000.0 >= refreshInterval;
}

} // namespace dictation
