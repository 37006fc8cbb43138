/*
 * Pins how a launcher gets its visible name, how a command suggests a label, what the default list
 * holds and how an edited list is cleaned before saving. Launchers are built in the order id,
 * label, command. Display only falls back from one text to the next, whereas cleaning changes the
 * stored values and may also move the default id.
 */
#include "PelicarteCore/model/TerminalLauncher.h"
#include "PelicarteCore/json/JsonCoding.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(TerminalLauncher, DisplayLabelFallsBackToCommandThenSession) {
    // Texts are trimmed before the test for emptiness, so a label of two spaces counts as missing.
    // With no command either, the fixed word is left.
    EXPECT_EQ((TerminalLauncher{QUuid::createUuid(), "  ", ""}).displayLabel(), "session");
    EXPECT_EQ((TerminalLauncher{QUuid::createUuid(), "", "  htop  "}).displayLabel(), "htop");
    EXPECT_EQ((TerminalLauncher{QUuid::createUuid(), " Mine ", "htop"}).displayLabel(), "Mine");
}

TEST(TerminalLauncher, InferredLabels) {
    // The first word decides, without regard to case: "  KC --resume x  " gives "KC" and so
    // Claude. The whole word must match, so "claude-code" stays as typed. An unknown command comes
    // back trimmed, with its arguments and case intact.
    const std::pair<const char*, const char*> cases[] = {
        {"  KC --resume x  ", "Claude"},
        {"codex", "Codex"},
        {"kx", "Codex"},
        {"kg", "Gemini"},
        {"qwen -y", "Qwen"},
        {"grok", "Grok"},
        {"claude-code", "claude-code"},
        {"", "Shell"},
        {"   ", "Shell"},
        {"htop -d 5", "htop -d 5"},
        {" Htop ", "Htop"},
    };
    for (const auto& [command, label] : cases)
        EXPECT_EQ(TerminalLauncher::inferredLabel(command), label) << command;
}

TEST(TerminalLauncher, DefaultLaunchersInOrderWithFreshIds) {
    const auto first = TerminalLauncher::defaultLaunchers();
    const auto second = TerminalLauncher::defaultLaunchers();
    ASSERT_EQ(first.size(), 5);
    QStringList labels;
    for (const auto& launcher : first)
        labels << launcher.label + "=" + launcher.command;
    EXPECT_EQ(labels, (QStringList{"Claude=claude", "Codex=codex", "Gemini=gemini", "Qwen=qwen",
                                   "Grok=grok"}));
    // The first launcher has a new id on the second call, so a default cannot be recognised by a
    // remembered id.
    EXPECT_NE(first[0].id, second[0].id);
}

TEST(TerminalLauncher, CleaningForSave) {
    const TerminalLauncher blank{QUuid::createUuid(), " ", "\n"};
    // When no entry survives, the five defaults replace the list, and the default id moves from
    // the dropped entry to the first of them.
    const auto allBlank = TerminalLauncher::cleanedForSave({blank, blank}, blank.id);
    ASSERT_EQ(allBlank.launchers.size(), 5);
    EXPECT_EQ(allBlank.defaultId, allBlank.launchers[0].id);

    const TerminalLauncher commandOnly{QUuid::createUuid(), "", " htop "};
    const TerminalLauncher named{QUuid::createUuid(), " Mine ", "ls"};
    // The blank entry held the default id, so the default passes to the first survivor,
    // commandOnly.
    const auto kept = TerminalLauncher::cleanedForSave({blank, commandOnly, named}, blank.id);
    ASSERT_EQ(kept.launchers.size(), 2);
    // Trimming is stored, but an empty label stays empty: the fallback to the command belongs to
    // display only.
    EXPECT_EQ(kept.launchers[0], (TerminalLauncher{commandOnly.id, "", "htop"}));
    EXPECT_EQ(kept.launchers[1].label, "Mine");
    EXPECT_EQ(kept.defaultId, commandOnly.id);
    // A default that survives cleaning is kept even when it is not first in the list.
    EXPECT_EQ(TerminalLauncher::cleanedForSave({commandOnly, named}, named.id).defaultId, named.id);
}

TEST(TerminalLauncher, JsonIsStrict) {
    const TerminalLauncher launcher{QUuid::createUuid(), "L", "c"};
    EXPECT_EQ(TerminalLauncher::fromJson(launcher.toJson()), launcher);
    QJsonObject missingLabel = launcher.toJson();
    missingLabel.remove("label");
    EXPECT_THROW(TerminalLauncher::fromJson(missingLabel), json::DecodeError);
    // Unknown keys are tolerated; only the missing one above is an error.
    QJsonObject extra = launcher.toJson();
    extra.insert("other", 1);
    EXPECT_EQ(TerminalLauncher::fromJson(extra), launcher);
}
