/*
 * Holds JsonWriter to the exact bytes of Qt's own serializer, in the compact and the indented
 * form. One test hands the writer finished values; the other streams the same content call by call
 * and compares it with the equivalent tree. Qt's output is computed at run time, so no expected
 * text is stored here.
 */
#include "PelicarteCore/json/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// QJsonDocument takes just an array or an object as its root, hence the branch. A scalar would
// turn into an empty object, so the samples have none at the top level.
QByteArray qtBytes(const QJsonValue& value, QJsonDocument::JsonFormat format) {
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(format)
                           : QJsonDocument(value.toObject()).toJson(format);
}

QByteArray writerBytes(const QJsonValue& value, JsonWriter::Form form) {
    JsonWriter writer(form);
    writer.value(value);
    return writer.bytes();
}

QJsonValue parsed(const char* text) {
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

} // namespace

TEST(JsonWriter, WritesWhatQtWritesInBothForms) {
    // Mixes characters that need escapes with DEL, accented text and an emoji outside the 16-bit
    // range. The space after \x7f is needed: without it the "ca" of the next word would be read as
    // further hex digits.
    QString awkward = QStringLiteral("tab\there \"quoted\" back\\slash \x7f caf\u00e9 \U0001F600 ");
    // A control character, half a surrogate pair with no partner, and a line separator. The half
    // pair has no valid UTF-8 form, so the writer must treat it just as Qt does.
    awkward.append(QChar(0x0001)).append(QChar(0xD800)).append(QChar(0x2028));
    const QList<QJsonValue> documents{
        parsed("{}"),
        parsed("[]"),
        parsed(R"({"a": {}, "b": [], "c": [[], {}], "d": [[[]]]})"),
        parsed(R"([0, -5, 9007199254740993, 1.5, 1e300, -0.25, 3.0, true, false, null])"),
        parsed(R"({"z": 1, "A": 2, "m": {"y": [1, {"x": "v"}]}})"),
        QJsonArray{awkward, QJsonObject{{awkward, awkward}}, QString(), QStringLiteral("plain")},
    };
    for (const QJsonValue& document : documents) {
        EXPECT_EQ(writerBytes(document, JsonWriter::Form::compact),
                  qtBytes(document, QJsonDocument::Compact));
        EXPECT_EQ(writerBytes(document, JsonWriter::Form::indented),
                  qtBytes(document, QJsonDocument::Indented));
    }
}

TEST(JsonWriter, WritesStreamedMembersAsTheEquivalentTree) {
    const QJsonObject tree{
        {"items", QJsonArray{QJsonObject{{"id", "x"}, {"n", -3}}, QJsonObject{}}},
        {"name", "A \"B\""},
        {"on", true},
        {"tags", QJsonArray{}}};
    for (const auto& [form, format] :
         {std::pair(JsonWriter::Form::compact, QJsonDocument::Compact),
          std::pair(JsonWriter::Form::indented, QJsonDocument::Indented)}) {
        JsonWriter writer(form);
        // Qt writes object keys sorted, so the streamed calls follow that order: items, name, on,
        // tags, and id before n. Every begin has its end: the chain below closes the inner objects
        // and the items array, and the last call closes the outer object.
        writer.beginObject().key("items").beginArray();
        writer.beginObject().key("id").string("x");
        writer.key("n").integer(-3).endObject();
        writer.beginObject().endObject().endArray();
        writer.key("name").string("A \"B\"");
        writer.key("on").boolean(true);
        writer.key("tags").beginArray().endArray().endObject();
        EXPECT_EQ(writer.bytes(), QJsonDocument(tree).toJson(format));
    }
}
