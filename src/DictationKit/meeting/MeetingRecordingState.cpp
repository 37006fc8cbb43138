/*
 * Converts the state of a running meeting to JSON bytes and back, for MeetingRecorder to keep in
 * the settings. The key names and date form in encoded and decoded must stay in step, or stored
 * meetings no longer load.
 */
#include "DictationKit/meeting/MeetingRecordingState.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace dictation {

namespace json = pelicarte::json;

MeetingRecordingState MeetingRecordingState::touched(const QDateTime& at) const {
    MeetingRecordingState copy = *this;
    copy.lastAppendAt = at;
    return copy;
}

QByteArray MeetingRecordingState::encoded() const {
    QJsonObject object{{QStringLiteral("transcriptPath"), transcriptPath},
                       {QStringLiteral("startedAt"), json::referenceSeconds(startedAt)},
                       {QStringLiteral("lastAppendAt"), json::referenceSeconds(lastAppendAt)}};
    json::insertOptional(object, QStringLiteral("audioPath"), audioPath);
    // The platform encoder's form, which stored states already have.
    return json::compactBytes(object).replace("/", "\\/");
}

std::optional<MeetingRecordingState> MeetingRecordingState::decoded(const QByteArray& bytes) {
    try {
        const QJsonObject object = json::object(json::parse(bytes), u"meeting state");
        // Values go in by position, so their order must follow the struct's fields.
        return MeetingRecordingState{json::string(object, u"transcriptPath"),
                                     json::optionalString(object, u"audioPath"),
                                     json::referenceDate(object, u"startedAt"),
                                     json::referenceDate(object, u"lastAppendAt")};
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

} // namespace dictation
