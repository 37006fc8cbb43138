#pragma once

#include <QDateTime>

#include <optional>

namespace dictation {

// Whether it is time to ask for a meeting's topic.
struct MeetingSummaryGate {
    static constexpr double refreshInterval = 300.0;
    static constexpr int minimumTranscriptLength = 200;

    std::optional<QDateTime> lastSummarizedAt;

    bool shouldSummarize(qsizetype strippedLength, const QDateTime& now, bool isFinal) const;
    MeetingSummaryGate marked(const QDateTime& at) const { return {at}; }

    bool operator==(const MeetingSummaryGate&) const = default;
};

} // namespace dictation
