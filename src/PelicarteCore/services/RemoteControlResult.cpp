/*
 * Converts a remote-control answer, and the session entries nested in it, to JSON and back. Each
 * type has a single writer, writeJson, and toJson runs that same writer through
 * JsonWriter::objectWrittenBy, so bytes and tree come from one list of keys. fromJson goes the
 * other way, reading fields by key and passing the sessions array to the entry's own fromJson. The
 * key names are spelled out in both writer and reader, so a renamed or added key must change in
 * both.
 */
#include "PelicarteCore/services/RemoteControlResult.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/json/JsonWriter.h"

namespace pelicarte {

// Keys in sorted order.
void RemoteControlSessionEntry::writeJson(JsonWriter& writer) const {
    // The calls stand in key order, not in the struct's order, so a new field goes at its
    // alphabetical place.
    writer.beginObject()
        .key("index")
        .integer(index)
        .optionalString("server", server)
        .optionalString("sessionName", sessionName)
        .optionalString("socket", socket)
        .key("title")
        .string(title)
        .endObject();
}

QJsonObject RemoteControlSessionEntry::toJson() const {
    return JsonWriter::objectWrittenBy([this](JsonWriter& writer) { writeJson(writer); });
}

RemoteControlSessionEntry RemoteControlSessionEntry::fromJson(const QJsonObject& object) {
    // The braces fill the struct by position, so the values follow the member order in the header.
    // sessionName, server and socket share one type, and swapping two of them would still compile.
    return {json::integer(object, u"index"), json::string(object, u"title"),
            json::optionalString(object, u"sessionName"), json::optionalString(object, u"server"),
            json::optionalString(object, u"socket")};
}

// Keys in sorted order: a state answer lists thousands of sessions, written without a tree.
void RemoteControlResult::writeJson(JsonWriter& writer) const {
    writer.beginObject()
        .optionalString("error", error)
        .key("id")
        .string(id)
        .key("ok")
        .boolean(ok)
        .optionalString("readingContent", readingContent)
        .optionalBoolean("readingHasRendered", readingHasRendered)
        .optionalInteger("readingLastTickMs", readingLastTickMs)
        .optionalInteger("readingMessageCount", readingMessageCount)
        .optionalBoolean("readingOn", readingOn)
        .optionalInteger("readingRenderTick", readingRenderTick)
        .optionalBoolean("readingStaleGood", readingStaleGood)
        .optionalInteger("readingTranscriptRecords", readingTranscriptRecords)
        .optionalString("selectedSession", selectedSession);
    // A missing list leaves the key out, while an empty list is written as an empty array;
    // fromJson keeps the two apart as well.
    if (sessions) {
        writer.key("sessions").beginArray();
        for (const RemoteControlSessionEntry& entry : *sessions)
            entry.writeJson(writer);
        writer.endArray();
    }
    writer.endObject();
}

QJsonObject RemoteControlResult::toJson() const {
    return JsonWriter::objectWrittenBy([this](JsonWriter& writer) { writeJson(writer); });
}

RemoteControlResult RemoteControlResult::fromJson(const QJsonObject& object) {
    std::optional<QList<RemoteControlSessionEntry>> sessions;
    // Both tests are needed: value() gives Undefined for a missing key, and isNull() is false for
    // that. A missing or null "sessions" thus stays nullopt, and anything else must decode as an
    // array.
    if (!object.value(QStringLiteral("sessions")).isNull() &&
        object.contains(QStringLiteral("sessions")))
        sessions = json::list<RemoteControlSessionEntry>(json::array(object, u"sessions"),
                                                         &RemoteControlSessionEntry::fromJson);
    // Filled by position as well, so sessions sits between readingOn and readingContent.
    // Reordering the struct's members means reordering this list.
    return {json::string(object, u"id"),
            json::boolean(object, u"ok"),
            json::optionalString(object, u"error"),
            json::optionalString(object, u"selectedSession"),
            json::optionalBoolean(object, u"readingOn"),
            sessions,
            json::optionalString(object, u"readingContent"),
            json::optionalInteger(object, u"readingMessageCount"),
            json::optionalInteger(object, u"readingTranscriptRecords"),
            json::optionalBoolean(object, u"readingStaleGood"),
            json::optionalInteger(object, u"readingRenderTick"),
            json::optionalBoolean(object, u"readingHasRendered"),
            json::optionalInteger(object, u"readingLastTickMs")};
}

} // namespace pelicarte
