/*
 * Checks the settings document that is synchronised: its defaults, its two ways of reading, and
 * its two ways of writing. Default reading replaces a missing or undecodable member with its
 * default and keeps the others, while strict reading throws for a member that is present but does
 * not decode. Writing goes either through a QJsonObject or straight to a JsonWriter, and both must
 * give the same bytes. Unlike a record that omits absent members, the document is written with its
 * full set of keys.
 */
#include "PelicarteCore/model/SettingsSyncPayload.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/json/JsonWriter.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// Passes no reading mode, so these decodes use the forgiving default.
SettingsSyncPayload decode(const char* text) {
    return SettingsSyncPayload::fromJSONObject(json::parse(QByteArray(text)));
}

// The date carries 250 ms so that a round trip fails if fractions of a second are dropped. The id
// is new on each call, so two tags of the same name are unequal.
Tag tag(const QString& name) {
    return {QUuid::createUuid(), name, TagColor::green,
            QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7, 250), QTimeZone::utc())};
}

} // namespace

// The struct's own initial values and the decoder's fallbacks must agree; changing a default in
// one place only breaks the first comparison.
TEST(SettingsSyncPayload, EmptyObjectGivesTheDefaults) {
    const SettingsSyncPayload payload = decode("{}");
    EXPECT_EQ(payload, SettingsSyncPayload{});
    EXPECT_EQ(payload.schemaVersion, 9);
    EXPECT_TRUE(payload.steeringEscalationEnabled);
    EXPECT_FALSE(payload.autoFileSessionsEnabled);
    EXPECT_TRUE(payload.autoNameUnnamedSessionsEnabled);
    EXPECT_TRUE(payload.notifyOnSessionReady && payload.notifyOnSessionStuck &&
                payload.notifyOnDoSomethingForMe && payload.notifyOnSessionExited &&
                payload.notifyOnSessionQuestion);
    EXPECT_FALSE(payload.autoResumeExitedAgents);
    EXPECT_TRUE(payload.tags.isEmpty() && payload.defaultLauncherId.isEmpty());
}

TEST(SettingsSyncPayload, EachKeyFallsBackAlone) {
    // The text "9" is not converted; the result is 9 because that is the default. The next line
    // shows that a real number is taken as it stands, even above the default.
    EXPECT_EQ(decode(R"({"schemaVersion": "9"})").schemaVersion, 9);
    EXPECT_EQ(decode(R"({"schemaVersion": 12})").schemaVersion, 12);
    EXPECT_TRUE(decode(R"({"notifyOnSessionReady": null})").notifyOnSessionReady);
    EXPECT_FALSE(decode(R"({"autoResumeExitedAgents": "yes"})").autoResumeExitedAgents);

    SettingsSyncPayload payload;
    payload.tags = {tag("a"), tag("b")};
    payload.steeringModelName = "model";
    QJsonObject object = payload.asJSONObject();
    // Qt's JSON values are copies, so the spoiled tag has to be put back into the array and the
    // array back into the object, or the change would be lost.
    QJsonArray tags = object["tags"].toArray();
    QJsonObject second = tags[1].toObject();
    second.remove("name");
    tags[1] = second;
    object["tags"] = tags;
    // This workspace lacks the number that the other tests pass as its second value.
    object["workspaces"] = QJsonArray{QJsonObject{{"name", "W"}, {"itemHashes", QJsonArray{}}}};
    const SettingsSyncPayload decoded = SettingsSyncPayload::fromJSONObject(object);
    // One bad element costs the whole list, including the intact tag "a", but the model name next
    // to it survives.
    EXPECT_TRUE(decoded.tags.isEmpty());
    EXPECT_TRUE(decoded.workspaces.isEmpty());
    EXPECT_EQ(decoded.steeringModelName, "model");
}

TEST(SettingsSyncPayload, StrictReadingRefusesOnlyPresentMembersThatDoNotDecode) {
    const auto strict = [](const char* text) {
        return SettingsSyncPayload::fromJSONObject(json::parse(QByteArray(text)),
                                                   SettingsSyncMemberReading::strict);
    };
    // Each text is paired with the member its error must mention, so that a failure can be traced
    // to the right setting.
    for (const auto& [text, member] :
         {std::pair{R"({"tags": [{"name": "a"}]})", "tags"},
          std::pair{R"({"cannedPrompts": {}})", "cannedPrompts"},
          std::pair{R"({"autoResumeExitedAgents": "yes"})", "autoResumeExitedAgents"},
          std::pair{R"({"workspaces": [{"name": "W", "itemHashes": []}]})", "workspaces"}}) {
        SCOPED_TRACE(text);
        try {
            strict(text);
            ADD_FAILURE() << "decoded";
        } catch (const json::DecodeError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QLatin1String(member)));
        }
    }
    // Null counts as absent even in strict reading and gives the default.
    EXPECT_EQ(strict(R"({"tags": null, "steeringModelName": null})"), SettingsSyncPayload{});
    EXPECT_EQ(strict("{}"), SettingsSyncPayload{});
}

TEST(SettingsSyncPayload, WritesEveryKeyWithReferenceDates) {
    SettingsSyncPayload payload;
    // A payload of defaults already writes its 19 keys, empty lists included; a new setting
    // changes this count.
    EXPECT_EQ(payload.asJSONObject().size(), 19);
    payload.tags = {tag("a")};
    const QJsonValue createdAt =
        payload.asJSONObject()["tags"].toArray()[0].toObject()["createdAt"];
    ASSERT_TRUE(createdAt.isDouble());
    EXPECT_DOUBLE_EQ(createdAt.toDouble(), json::referenceSeconds(payload.tags[0].createdAt));
    // Falling back works for members only: a root that is not an object throws, with an error type
    // of its own.
    EXPECT_THROW(SettingsSyncPayload::fromJSONObject(QJsonArray{}), SettingsSyncPayloadError);
}

// The document is written without a tree; read back and written by Qt it must give the same
// bytes, keys sorted and texts escaped alike.
TEST(SettingsSyncPayload, WritesWhatQtWritesForItsTree) {
    // Mixes a quote, a backslash, a tab, a two-byte letter and a character that needs a surrogate
    // pair in UTF-16, which together exercise escaping and encoding.
    const QString awkward = QStringLiteral("\"quoted\" \\ tab\t caf\u00e9 \U0001F600");
    SettingsSyncPayload payload;
    payload.tags = {tag(awkward)};
    payload.cannedPrompts = {{QUuid::createUuid(), "label", awkward, payload.tags[0].createdAt}};
    payload.steeringPrompts = {SteeringPrompt::seedBuiltIn()};
    // Covers a negative number and an empty list besides the ordinary values.
    payload.workspaces = {{awkward, -3, {"abc", awkward}}, {"Main", 2, {}}};
    payload.terminalLaunchers = TerminalLauncher::defaultLaunchers();
    payload.alternateNewTerminalCommands = {"codex", awkward};
    payload.defaultNewTerminalCommand = awkward;
    payload.autoResumeExitedAgents = true;
    JsonWriter writer(JsonWriter::Form::compact);
    payload.writeJson(writer);
    // A field added to only one of the two writing paths, or written out of key order by the
    // direct one, makes these bytes differ.
    EXPECT_EQ(writer.bytes(), QJsonDocument(payload.asJSONObject()).toJson(QJsonDocument::Compact));
    EXPECT_EQ(SettingsSyncPayload::fromJSONObject(payload.asJSONObject()), payload);
}

TEST(SettingsSyncPayload, RoundTripsAndComparesInOrder) {
    SettingsSyncPayload payload;
    payload.tags = {tag("a"), tag("b")};
    payload.workspaces = {{"Main", 2, {"abc", "def"}}};
    payload.terminalLaunchers = TerminalLauncher::defaultLaunchers();
    // The id is taken from the list already in the payload, so it refers to a launcher the payload
    // really holds.
    payload.defaultLauncherId = json::uuidText(payload.terminalLaunchers[0].id);
    payload.steeringPrompts = {SteeringPrompt::seedBuiltIn()};
    payload.alternateNewTerminalCommands = {"codex"};
    // This flag is on by default; turning it off means a key that is not written or read shows up
    // as a difference.
    payload.notifyOnSessionStuck = false;
    EXPECT_EQ(SettingsSyncPayload::fromJSONObject(payload.asJSONObject()), payload);

    SettingsSyncPayload reordered = payload;
    // Order matters in equality, so a mere rearrangement of tags counts as a change.
    std::swap(reordered.tags[0], reordered.tags[1]);
    EXPECT_NE(reordered, payload);
}
