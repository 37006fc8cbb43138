#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace dictation {

// The meeting in progress: its files and two moments; stored as compact JSON with the moments in
// seconds since 2001-01-01 UTC.
struct MeetingRecordingState {
    QString transcriptPath;
    std::optional<QString> audioPath;
    QDateTime startedAt;
    QDateTime lastAppendAt;

    MeetingRecordingState touched(const QDateTime& at) const;

    QByteArray encoded() const;
    // Nothing when a required key is missing or mistyped, or the bytes are no JSON object.
    static std::optional<MeetingRecordingState> decoded(const QByteArray& bytes);

    bool operator==(const MeetingRecordingState&) const = default;
};

} // namespace dictation
