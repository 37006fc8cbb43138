/*
 * Checks the steering prompts, the per-session steering settings, the drafts that edit the prompt
 * library, and the text form of suggested actions. Settings are stored under a key of server,
 * socket and session, in which the spellings of the default socket fall together. Deleting a
 * prompt sends the stored settings through a healing step that returns corrected copies and the
 * keys it switched off. A draft likewise leaves the library it is given alone and returns a new
 * list with the selection, or nothing when there is nothing to apply.
 */
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/ManageSteeringPromptDraft.h"
#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/model/SteeringPrompt.h"
#include "PelicarteCore/model/SteeringSuggestion.h"

#include "support/JsonText.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::objectFrom;

namespace {

const QUuid steeredServer(QStringLiteral("12345678-9abc-def0-1234-56789abcdef0"));

} // namespace

TEST(SteeringRecords, BuiltInPromptIsExact) {
    const SteeringPrompt& seed = SteeringPrompt::seedBuiltIn();
    EXPECT_EQ(json::uuidText(seed.id), "00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(seed.label, "Keep moving when confident");
    // This is the length in UTF-8 bytes, not in characters. With the checks below it pins the
    // text's size and its two paragraphs, so an edit to the built-in prompt usually has to update
    // the number.
    EXPECT_EQ(seed.body.toUtf8().size(), 714);
    EXPECT_EQ(seed.body.count("\n\n"), 1);
    EXPECT_FALSE(seed.body.endsWith('\n'));
    EXPECT_TRUE(seed.allowsAutoSubmit && seed.isBuiltIn);
    EXPECT_EQ(SteeringPrompt::fromJson(seed.toJson()), seed);

    // The flag is required on reading; a prompt without it is refused and not taken as a user's
    // own.
    QJsonObject noBuiltIn = seed.toJson();
    noBuiltIn.remove("isBuiltIn");
    EXPECT_THROW(SteeringPrompt::fromJson(noBuiltIn), json::DecodeError);
}

// Absent, empty and "default" all name one socket here, so a session has one settings entry
// however its socket was reported. The recent, starred and tag records do not fold "default", so
// their ids cannot stand in for this key.
TEST(SteeringRecords, StorageKeyFoldsTheDefaultSocketSpellings) {
    const QString expected = "12345678-9ABC-DEF0-1234-56789ABCDEF0||s";
    for (const std::optional<QString>& socket :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("default")})
        EXPECT_EQ(PerSessionSteeringConfig::storageKey(steeredServer, socket, "s"), expected);
    // Only the exact spelling is folded: another case or a leading blank makes it a different
    // socket.
    EXPECT_EQ(PerSessionSteeringConfig::storageKey(steeredServer, QString("Default"), "s"),
              "12345678-9ABC-DEF0-1234-56789ABCDEF0|Default|s");
    EXPECT_EQ(PerSessionSteeringConfig::storageKey(steeredServer, QString(" default"), "s"),
              "12345678-9ABC-DEF0-1234-56789ABCDEF0| default|s");
}

TEST(SteeringRecords, ConfigDecodingIsStrictExceptForTheTwoOptionals) {
    // Socket and prompt id may be missing, while the extra instructions and context must be
    // present but may be empty.
    const auto config = PerSessionSteeringConfig::fromJson(objectFrom(R"({
        "serverId": "12345678-9ABC-DEF0-1234-56789ABCDEF0", "sessionName": "s",
        "mode": "autoSteer", "extraInstructions": "", "context": ""})"));
    EXPECT_EQ(config, (PerSessionSteeringConfig{
                          steeredServer, {}, "s", SteeringMode::autoSteer, {}, "", ""}));

    // In turn: the context is missing, the mode is no known name, and the prompt id is malformed.
    // The last throws although that member is optional.
    const char* bad[] = {
        R"({"serverId": "12345678-9ABC-DEF0-1234-56789ABCDEF0", "sessionName": "s",
            "mode": "suggest", "extraInstructions": ""})",
        R"({"serverId": "12345678-9ABC-DEF0-1234-56789ABCDEF0", "sessionName": "s",
            "mode": "auto", "extraInstructions": "", "context": ""})",
        R"({"serverId": "12345678-9ABC-DEF0-1234-56789ABCDEF0", "sessionName": "s",
            "mode": "off", "promptId": "nope", "extraInstructions": "", "context": ""})",
    };
    for (const char* text : bad)
        EXPECT_THROW(PerSessionSteeringConfig::fromJson(objectFrom(text)), json::DecodeError)
            << text;
}

TEST(SteeringRecords, EffectiveModeLowersOnlyAutoSteerOfDeputySessions) {
    // A session counts as a deputy when its name starts with "agent-" in exactly that case;
    // "my-agent-1" has it in the middle and keeps autoSteer. The mode is only ever lowered from
    // autoSteer to suggest, so off stays off.
    const std::tuple<SteeringMode, const char*, SteeringMode> cases[] = {
        {SteeringMode::autoSteer, "agent-build", SteeringMode::suggest},
        {SteeringMode::autoSteer, "Agent-build", SteeringMode::autoSteer},
        {SteeringMode::autoSteer, "my-agent-1", SteeringMode::autoSteer},
        {SteeringMode::off, "agent-build", SteeringMode::off},
        {SteeringMode::suggest, "agent-build", SteeringMode::suggest},
    };
    for (const auto& [requested, name, expected] : cases)
        EXPECT_EQ(PerSessionSteeringConfig::effectiveMode(requested, name), expected) << name;
    EXPECT_EQ(PerSessionSteeringConfig::canonicalSocketName(QString("default")), std::nullopt);
    EXPECT_EQ(PerSessionSteeringConfig::canonicalSocketName(QString(" default")), " default");
}

TEST(SteeringRecords, HealingAfterADeletionSwitchesOffOnlyWhatWasOn) {
    const QUuid gone = QUuid::createUuid();
    const QUuid kept = QUuid::createUuid();
    const auto config = [&](const char* name, SteeringMode mode, std::optional<QUuid> prompt) {
        return PerSessionSteeringConfig{steeredServer, {}, name, mode, prompt, "extra", "ctx"};
    };
    // Covers the two active modes and the off mode with the deleted prompt, and one entry with a
    // prompt that remains.
    const QHash<QString, PerSessionSteeringConfig> configs{
        {"b", config("b", SteeringMode::suggest, gone)},
        {"a", config("a", SteeringMode::autoSteer, gone)},
        {"c", config("c", SteeringMode::off, gone)},
        {"d", config("d", SteeringMode::autoSteer, kept)},
    };
    const auto healing = PerSessionSteeringConfig::healingAfterPromptDeletion(configs, gone);
    // QHash has no fixed order, so the keys must be sorted for the result to be repeatable. Entry
    // "c" was already off and is not reported.
    EXPECT_EQ(healing.disabledKeys, QStringList({"a", "b"}));
    // The mode goes to off and the prompt id is cleared together, while the extra text and context
    // stay. Leaving the id would keep a reference to a prompt that no longer exists.
    EXPECT_EQ(healing.configs.value("a"), config("a", SteeringMode::off, std::nullopt));
    EXPECT_EQ(healing.configs.value("c"), config("c", SteeringMode::off, std::nullopt));
    // An entry that uses another prompt passes through unchanged.
    EXPECT_EQ(healing.configs.value("d"), configs.value("d"));
    EXPECT_EQ(PerSessionSteeringConfig::healingAfterPromptDeletion({}, gone),
              PerSessionSteeringConfig::PromptDeletionHealing{});
}

TEST(SteeringRecords, AddingADraftAppendsAValidPrompt) {
    const QList<SteeringPrompt> library{SteeringPrompt::seedBuiltIn()};
    // A new prompt needs a body with more than blanks; otherwise nothing is returned and the
    // library stays as it was.
    EXPECT_FALSE((ManageSteeringPromptDraft{{}, true, "L", " \n\t ", true}.apply(library)));

    // A blank label is replaced by a stock title, but the body is stored with its surrounding
    // blanks, since trimming serves only the emptiness check.
    const ManageSteeringPromptDraft untitled{{}, true, "   ", "  Body  ", true};
    const auto first = untitled.apply(library);
    // The optional and the list size are asserted, not merely expected, because the lines below
    // dereference them.
    ASSERT_TRUE(first);
    ASSERT_EQ(first->prompts.size(), 2);
    const SteeringPrompt& added = first->prompts.last();
    EXPECT_EQ(added.label, "Untitled prompt");
    EXPECT_EQ(added.body, "  Body  ");
    EXPECT_TRUE(added.allowsAutoSubmit);
    EXPECT_FALSE(added.isBuiltIn);
    EXPECT_EQ(first->selection, added.id);
    // The id is made when the draft is applied, not when it is built, so applying one draft twice
    // would add two separate prompts.
    EXPECT_NE(untitled.apply(library)->selection, added.id) << "a new id every time";
}

TEST(SteeringRecords, EditingADraftChangesTheSelectedPromptOnly) {
    const SteeringPrompt seed = SteeringPrompt::seedBuiltIn();
    const QList<SteeringPrompt> library{seed};
    // Editing yields nothing without a selection, with an id the library does not hold, or when
    // the draft equals the stored prompt, so a caller need not save an unchanged library.
    EXPECT_FALSE((ManageSteeringPromptDraft{{}, false, "L", "B", false}.apply(library)));
    EXPECT_FALSE(
        (ManageSteeringPromptDraft{QUuid::createUuid(), false, "L", "B", false}.apply(library)));
    EXPECT_FALSE(
        (ManageSteeringPromptDraft{seed.id, false, seed.label, seed.body, seed.allowsAutoSubmit}
             .apply(library)));

    const auto edited =
        ManageSteeringPromptDraft{seed.id, false, " New ", "", false}.apply(library);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->selection, seed.id);
    // Editing is looser than adding: an empty body is accepted and the label " New " is kept as
    // typed. The id and the built-in flag come from the stored prompt, not from the draft.
    EXPECT_EQ(edited->prompts, (QList<SteeringPrompt>{{seed.id, " New ", "", false, true}}));
}

TEST(SteeringRecords, SuggestionActionsHaveAStrictTextCoding) {
    using Action = SteeringSuggestion::Action;
    // Each action must survive the trip to text and back, so a new action needs both directions
    // and a place in this list.
    for (const Action action : {Action::submit, Action::suggest, Action::nothing})
        EXPECT_EQ(steeringActionFromText(textOf(action)), action);
    EXPECT_EQ(textOf(Action::submit), "submit");
    // Matching is by exact case, and an unknown text gives no value, so the caller has to handle
    // its absence.
    EXPECT_EQ(steeringActionFromText("Submit"), std::nullopt);
    // Hashes a copy against the original, so the result must come from the contents and not from
    // the object's address.
    EXPECT_EQ(qHash(SteeringPrompt::seedBuiltIn()),
              qHash(SteeringPrompt(SteeringPrompt::seedBuiltIn())));
}
