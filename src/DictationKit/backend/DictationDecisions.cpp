/*
 * Answers timing questions about silence and stalled streams, and rewords stream errors for users.
 * Each rule works from its arguments alone, with the current time passed in, so the same input
 * gives the same answer. A missing speech time makes the time-based rules answer false.
 */
#include "DictationKit/backend/DictationDecisions.h"

#include <QStringList>

namespace dictation {
namespace {

double secondsBetween(const QDateTime& earlier, const QDateTime& later) {
    // Negative when later precedes earlier, so a clock set back does not reach a positive limit.
    return double(earlier.msecsTo(later)) / 1000.0;
}

bool containsAny(const QString& text, const QStringList& needles) {
    for (const QString& needle : needles) {
        if (text.contains(needle))
            return true;
    }
    return false;
}

} // namespace

bool shouldFireStuckStreamWatchdog(const StreamActivity& activity) {
    if (!activity.lastSpeechAt)
        return false;
    // Speech no newer than the last transcript counts as answered; equal times do too.
    if (activity.lastTranscriptAt && *activity.lastSpeechAt <= *activity.lastTranscriptAt)
        return false;
    // The separate limit applies until a first transcript arrives: with timeout 10 and
    // firstTranscriptTimeout 20, speech 15 s ago fires only if some transcript came before it.
    const double limit = !activity.lastTranscriptAt && activity.firstTranscriptTimeout
                             ? *activity.firstTranscriptTimeout
                             : activity.timeout;
    return secondsBetween(*activity.lastSpeechAt, activity.now) >= limit;
}

DomainError mapDictationStreamError(const DomainError& error, const QString& logFolderName) {
    static const QStringList dropped{
        QStringLiteral("socket is not connected"), QStringLiteral("network connection was lost"),
        QStringLiteral("software caused connection abort"), QStringLiteral("connection reset")};
    static const QStringList hiccup{QStringLiteral("bad response from the server"),
                                    QStringLiteral("the request timed out"),
                                    QStringLiteral("stream end encountered")};
    // The needles are lower case, so the text must be too. The order of the checks matters: a text
    // matching both lists gets -3.
    const QString lowered = error.description.toLower();
    if (containsAny(lowered, dropped))
        return {QStringLiteral("Dictation"), -3,
                QStringLiteral("Connection dropped. Tap your shortcut to start dictation again.")};
    if (containsAny(lowered, hiccup))
        return {QStringLiteral("Dictation"), -5,
                QStringLiteral("Connection hiccup — tap your shortcut to start dictation again. "
                               "(Details saved in ~/.local/state/") +
                    logFolderName + QStringLiteral("/)")};
    return error;
}

bool shouldSkipInactivityStop(const FrontmostPids& pids) {
    // Both ids must be known; two absent ones do not count as equal.
    return pids.sessionTargetPid && pids.currentFrontmostPid &&
           *pids.sessionTargetPid == *pids.currentFrontmostPid;
}

bool shouldStopForInactivity(const std::optional<QDateTime>& lastSpeechAt, const QDateTime& now,
                             double timeoutSeconds) {
    // Written as a negation so that NaN, like zero and negative timeouts, turns the stop off.
    if (!(timeoutSeconds > 0) || !lastSpeechAt)
        return false;
    return secondsBetween(*lastSpeechAt, now) >= timeoutSeconds;
}

bool shouldReleaseTypingTarget(const TypingSilence& silence) {
    if (!silence.lastSpeechAt)
        return false;
    const double limit = silence.endedWithNewline ? silence.newlineSilence : silence.plainSilence;
    return secondsBetween(*silence.lastSpeechAt, silence.now) >= limit;
}

} // namespace dictation
