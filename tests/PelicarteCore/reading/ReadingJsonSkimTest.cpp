/*
 * Checks a skimmer that edits JSON as text, without building a document: it empties or cuts
 * strings at given paths, drops whole records by type and picks out the elements of one array. The
 * table rows are tried as UTF-8 bytes and as UTF-16 text, and the two results are compared
 * wherever both forms can hold the input. Input the skimmer does not handle is never half edited:
 * the line comes back as it was, the record is kept, or no element list is returned, which leaves
 * the judgement to the real JSON reader.
 */
#include "PelicarteCore/reading/ReadingJsonSkim.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <array>

using namespace pelicarte;
using namespace Qt::StringLiterals;

namespace {

// "*" steps through one level, here the elements of the content array, while "**" covers the value
// itself and everything below it. The first path therefore empties a string content but leaves an
// array in its place alone.
const std::array<ReadingJsonSkim::Path, 2> skimTestPaths = {
    ReadingJsonSkim::Path{"message"_L1, "content"_L1, "*"_L1, "content"_L1},
    ReadingJsonSkim::Path{"result"_L1, "**"_L1},
};

struct SkimCase {
    const char* name;
    QByteArray line;
    QByteArray expected; // empty: the line comes back as it is
};

// Both forms of the input must give the same bytes.
QByteArray skimBoth(const QByteArray& line) {
    const QByteArray fromBytes = ReadingJsonSkim::skimmed(QByteArrayView(line), skimTestPaths);
    // Decoding invalid UTF-8 puts replacement characters into the text, so the two forms would no
    // longer hold the same input and cannot be compared.
    if (line.isValidUtf8()) {
        EXPECT_EQ(ReadingJsonSkim::skimmed(QString::fromUtf8(line), skimTestPaths), fromBytes);
    }
    return fromBytes;
}

} // namespace

TEST(ReadingJsonSkim, EmptiesOnlyTheStringsAtThePaths) {
    // Many rows hold a "result" string that would be emptied if the rest of the line were
    // acceptable. Getting "x" back shows that one doubtful spot anywhere keeps the whole line,
    // even when it is valid JSON such as 1e400 or 70 nested arrays. A path key written with an
    // escape is not matched either.
    const SkimCase cases[] = {
        {"tool output", R"({"message":{"content":[{"type":"tool_result","content":"out\nput"}]}})",
         R"({"message":{"content":[{"type":"tool_result","content":""}]}})"},
        {"images below the path kept",
         R"({"message":{"content":[{"content":[{"source":{"data":"AAAA"}}]}]}})", ""},
        {"everything below", R"({"result":{"a":"x","b":["y",{"c":"z\"q"}],"n":-1.5,"t":true}})",
         R"({"result":{"a":"","b":["",{"c":""}],"n":-1.5,"t":true}})"},
        {"other keys kept", R"({"message":{"content":"prompt","role":"user"}})", ""},
        {"characters beyond ASCII", "{\"k\":\"\xc3\xa9 \xf0\x9f\x98\x80\",\"result\":\"\xc3\xbc\"}",
         "{\"k\":\"\xc3\xa9 \xf0\x9f\x98\x80\",\"result\":\"\"}"},
        {"white space around", " \t{ \"result\" : [ \"x\" ] }\r", " \t{ \"result\" : [ \"\" ] }\r"},
        {"key with escapes", R"({"res\u0075lt":"x"})", ""},
        {"exponent", R"({"result":"x","n":1e400})", ""},
        {"lone surrogate escape", R"({"result":"x","k":"\ud800"})", ""},
        {"NUL escape", R"({"result":"x","k":"\u0000"})", ""},
        {"raw control character", "{\"result\":\"x\",\"k\":\"a\tb\"}", ""},
        {"garbage after", R"({"result":"x"} x)", ""},
        {"cut short", R"({"result":"x","k":"ab)", ""},
        {"trailing comma", R"({"result":"x",})", ""},
        {"leading zero", R"({"result":"x","n":01})", ""},
        {"invalid UTF-8", "{\"result\":\"x\",\"k\":\"\xc3\x28\"}", ""},
        {"encoded surrogate", "{\"result\":\"x\",\"k\":\"\xed\xa0\x80\"}", ""},
        {"noncharacter", "{\"result\":\"x\",\"k\":\"\xef\xbf\xbf\"}", ""},
        {"a number alone", "42", ""},
        {"deep nesting",
         "{\"result\":\"x\",\"k\":" + QByteArray(70, '[') + QByteArray(70, ']') + "}", ""},
    };
    for (const SkimCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray expected = c.expected.isEmpty() ? c.line : c.expected;
        const QByteArray skimmed = skimBoth(c.line);
        EXPECT_EQ(skimmed, expected);
        // Only rewritten lines must parse. Those returned as they were include deliberately broken
        // JSON.
        if (!c.expected.isEmpty()) {
            QJsonParseError error{};
            QJsonDocument::fromJson(skimmed, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError);
        }
    }
}

// The reader gets one-letter escapes as raw characters, in kept strings, cut ones and keys alike,
// and decodes the same record from them.
TEST(ReadingJsonSkim, WritesOneLetterEscapesRawForTheSameRecord) {
    const std::array<ReadingJsonSkim::Path, 1> cutPaths = {ReadingJsonSkim::Path{"out"_L1}};
    const ReadingJsonSkim::Cut cut{cutPaths, 10};
    const SkimCase cases[] = {
        {"every one-letter escape", R"({"k":"a\nb\tc\rd\be\ff\/g\"h\\i\u00e9"})",
         "{\"k\":\"a\nb\tc\rd\be\ff/g\\\"h\\\\i\\u00e9\"}"},
        {"in a key", R"({"a\nb":1})", "{\"a\nb\":1}"},
        {"in a cut string, up to the cut", R"({"out":"a\nb\nc\nd\ne\nf"})",
         "{\"out\":\"a\nb\nc\nd\"}"},
        {"emptied with the string", R"({"result":"a\nb","x":"\n"})",
         "{\"result\":\"\",\"x\":\"\n\"}"},
    };
    for (const SkimCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray fromBytes =
            ReadingJsonSkim::skimmed(QByteArrayView(c.line), skimTestPaths, cut);
        EXPECT_EQ(fromBytes, c.expected);
        EXPECT_EQ(ReadingJsonSkim::skimmed(QString::fromUtf8(c.line), skimTestPaths, cut),
                  fromBytes);
    }
    const QByteArray line = R"({"k":"a\nb\tc\rd\be\ff\/g\"h\\i\u00e9","l\tm":["\r\n"]})";
    const QByteArray skimmed = ReadingJsonSkim::skimmed(QByteArrayView(line), skimTestPaths);
    // Shows that the line really was rewritten; otherwise comparing the two documents would prove
    // nothing.
    EXPECT_NE(skimmed, line);
    EXPECT_EQ(QJsonDocument::fromJson(skimmed), QJsonDocument::fromJson(line));
}

TEST(ReadingJsonSkim, DropsOnlyPlainRecordsOfOtherTypes) {
    // The types the caller wants to keep. A record is dropped only for a type outside this list.
    const std::array<QLatin1StringView, 2> read = {"user"_L1, "assistant"_L1};
    // A record is dropped only if the line is acceptable as a whole and its outermost object has
    // exactly one "type", a non-empty string without escapes. Any doubt keeps it: a repeated type
    // in either order, a nested one, a number, a cut line, trailing text or an exponent elsewhere.
    const struct {
        QByteArray line;
        bool dropped;
    } cases[] = {
        {R"({"type":"progress","data":{"x":[1,2]}})", true},
        {R"({"data":"x","type":"file-history-snapshot"})", true},
        {R"({"type":"user","message":{}})", false},
        {R"({"type":"assistant"})", false},
        {R"({"type":"progress","result":"x"} x)", false},
        {R"({"type":" \t"})", false},
        {R"({"type":""})", false},
        {R"({"type":"us\u0065r"})", false},
        {R"({"type":"progress","type":"user"})", false},
        {R"({"type":"user","type":"progress"})", false},
        {R"({"type":1})", false},
        {R"({"message":{"type":"progress"}})", false},
        {R"({"type":"progress")", false},
        {R"([{"type":"progress"}])", false},
        {R"({"type":"progress","n":1e5})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const auto fromBytes =
            ReadingJsonSkim::skimmedRecord(QByteArrayView(c.line), skimTestPaths, "type"_L1, read);
        const auto fromText = ReadingJsonSkim::skimmedRecord(QString::fromUtf8(c.line),
                                                             skimTestPaths, "type"_L1, read);
        // No value means dropped. The next check also compares the bytes of kept records between
        // the two forms.
        EXPECT_EQ(!fromBytes, c.dropped);
        EXPECT_EQ(fromText, fromBytes);
    }
}

TEST(ReadingJsonSkim, CutsStringsWhereNoCharacterOrEscapeSplits) {
    const std::array<ReadingJsonSkim::Path, 2> emptied = {
        ReadingJsonSkim::Path{"gone"_L1},
        ReadingJsonSkim::Path{"both"_L1, "**"_L1},
    };
    // "both" is in the emptied and the cut paths alike, to show that the cut wins and eight
    // characters survive.
    const std::array<ReadingJsonSkim::Path, 2> cutPaths = {
        ReadingJsonSkim::Path{"out"_L1},
        ReadingJsonSkim::Path{"both"_L1, "**"_L1},
    };
    const ReadingJsonSkim::Cut cut{cutPaths, 8};
    const SkimCase cases[] = {
        {"longer than kept", R"({"out":"abcdefghij"})", R"({"out":"abcdefgh"})"},
        {"as long as kept", R"({"out":"abcdefgh"})", ""},
        {"a two-unit escape not split", R"({"out":"abcdefg\nhi"})", R"({"out":"abcdefg"})"},
        {"a hex escape not split", R"({"out":"abcd\u00e9fg"})", R"({"out":"abcd"})"},
        {"a surrogate pair not split", R"({"out":"a\ud83d\ude00bcdefgh"})", R"({"out":"a"})"},
        {"the cut holds over the emptied path", R"({"both":{"x":"abcdefghij"},"gone":"abc"})",
         R"({"both":{"x":"abcdefgh"},"gone":""})"},
        {"no string at the path", R"({"out":[1,2]})", ""},
    };
    for (const SkimCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray expected = c.expected.isEmpty() ? c.line : c.expected;
        const QByteArray fromBytes = ReadingJsonSkim::skimmed(QByteArrayView(c.line), emptied, cut);
        EXPECT_EQ(fromBytes, expected);
        EXPECT_EQ(ReadingJsonSkim::skimmed(QString::fromUtf8(c.line), emptied, cut), fromBytes);
        QJsonParseError error{};
        QJsonDocument::fromJson(fromBytes, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError);
    }
    // Beyond ASCII the units differ, UTF-8 bytes against UTF-16 units; neither splits a character.
    const ReadingJsonSkim::Cut four{cutPaths, 4};
    // The characters take 1, 2, 3 and 4 bytes, but 1, 1, 1 and 2 UTF-16 units. With a limit of
    // four, the bytes stop after 3 because the next character would make 6, and the text stops
    // after 3 because the emoji would make 5. This is where the two forms may give different
    // results.
    const QByteArray wide = "{\"out\":\"a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"}";
    EXPECT_EQ(ReadingJsonSkim::skimmed(QByteArrayView(wide), {}, four),
              QByteArray("{\"out\":\"a\xc3\xa9\"}"));
    EXPECT_EQ(ReadingJsonSkim::skimmed(QString::fromUtf8(wide), {}, four),
              QByteArray("{\"out\":\"a\xc3\xa9\xe2\x82\xac\"}"));
}

TEST(ReadingJsonSkim, FindsTheElementsOfOneArray) {
    struct Case {
        const char* name;
        QByteArray text;
        const char* key;
        // No value means that the skimmer declines and the reader must decide, which differs from
        // an array found to be empty. In the rows, a bare {} gives no value, so the empty list has
        // to be spelled out.
        std::optional<QList<QByteArray>> elements;
    };
    // Elements come back as written, strings with their quotes, but without the white space around
    // them. The member must occur once, in the outermost object, under a key without escapes, and
    // the whole text must be acceptable.
    const Case cases[] = {
        {"the member's elements as written",
         R"({"id":"s", "messages" : [ {"a":[1,2]} , "x",[3] ,null ], "more":{"messages":[9]}})",
         "messages", QList<QByteArray>{R"({"a":[1,2]})", R"("x")", "[3]", "null"}},
        {"an empty list", R"({"messages":[]})", "messages", QList<QByteArray>{}},
        {"the text itself", "\n[ {\"a\":1},\n2 ]\n", nullptr, QList<QByteArray>{R"({"a":1})", "2"}},
        {"only a member of the outermost object", R"({"x":{"messages":[1]}})", "messages", {}},
        {"the member given twice", R"({"messages":[1],"messages":[2]})", "messages", {}},
        {"the member not an array", R"({"messages":{"a":1}})", "messages", {}},
        {"a key written with an escape", R"({"messa\u0067es":[1]})", "messages", {}},
        {"an object where an array is asked", R"({"messages":[1]})", nullptr, {}},
        {"text the reader must judge", R"({"messages":[1e5]})", "messages", {}},
        {"text after the value", R"({"messages":[1]} {})", "messages", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null key asks for the text itself to be the array.
        const QLatin1StringView key = c.key ? QLatin1StringView(c.key) : QLatin1StringView();
        const auto fromBytes = ReadingJsonSkim::arrayElements(QByteArrayView(c.text), key);
        // The elements found are views, so the decoded text is held in a variable until they have
        // been copied below.
        const QString text = QString::fromUtf8(c.text);
        const auto fromText = ReadingJsonSkim::arrayElements(QStringView(text), key);
        // Both must be settled before the results are dereferenced further down.
        ASSERT_EQ(fromBytes.has_value(), c.elements.has_value());
        ASSERT_EQ(fromText.has_value(), c.elements.has_value());
        if (!c.elements)
            continue;
        QList<QByteArray> bytes;
        QList<QByteArray> texts;
        for (const QByteArrayView element : *fromBytes)
            bytes << element.toByteArray();
        for (const QStringView element : *fromText)
            texts << element.toUtf8();
        EXPECT_EQ(bytes, *c.elements);
        EXPECT_EQ(texts, *c.elements);
    }
}
