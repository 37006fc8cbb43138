/*
 * Runs a table of utterances through the parser and compares each outcome with a whole expected
 * command, or with nothing. Expected key presses come from press(), the other commands from the
 * command type's own factories. A second test pins the size of the symbol table and two of its
 * names.
 */
#include "DictationKit/commands/KeyboardShortcutCommands.h"

#include <gtest/gtest.h>

#include <optional>

using namespace dictation;
using Command = KeyboardShortcutCommand;
using KeyKind = KeyboardKey::Kind;
using Mod = KeyboardModifier;

namespace {

// The modifiers are a set, so the order and repetition of the spoken ones cannot show in the
// comparison: "shift shift" equals one shift.
Command press(std::set<Mod> modifiers, KeyboardKey key) {
    return Command::pressKey({std::move(modifiers), std::move(key)});
}

} // namespace

TEST(KeyboardShortcutCommands, ParsesSpokenCommands) {
    struct Case {
        QString utterance;
        std::optional<Command> expected;
    };
    // Near misses stand side by side: "press the enter" is a key but a further "key" spoils it,
    // F12 is the last function key accepted, and "f" alone is a letter. A symbol such as slash
    // becomes text to type, not a key press. In "period." the mark is dropped, while in "press ."
    // it is the symbol itself.
    const QList<Case> cases{
        {"Press Command Shift T.", press({Mod::command, Mod::shift}, KeyboardKey::letter("t"))},
        {"press cmd alt escape",
         press({Mod::command, Mod::option}, KeyboardKey::plain(KeyKind::escape))},
        {"press ctrl fn f5", press({Mod::control, Mod::function}, KeyboardKey::fkey(5))},
        {"press shift shift down arrow", press({Mod::shift}, KeyboardKey::plain(KeyKind::down))},
        {"press page down", press({}, KeyboardKey::plain(KeyKind::pageDown))},
        {"press the enter key", std::nullopt},
        {"press the enter", press({}, KeyboardKey::plain(KeyKind::returnKey))},
        {"press slash", Command::typeText("/")},
        {"press forward slash", Command::typeText("/")},
        {"press /", Command::typeText("/")},
        {"press period.", Command::typeText(".")},
        {"press .", Command::typeText(".")},
        {"please press the at sign", Command::typeText("@")},
        {"press command", std::nullopt},
        {"press", std::nullopt},
        {"press f13", std::nullopt},
        {"press f", press({}, KeyboardKey::letter("f"))},
        {"press F12", press({}, KeyboardKey::fkey(12))},
        {"press 7", press({}, KeyboardKey::digit("7"))},
        {"Switch to Safari.", Command::switchToApp("safari")},
        {"switch to    ", std::nullopt},
        {"switch windows", Command::plain(Command::Kind::switchWindowsForward)},
        {"switch windows back!", Command::plain(Command::Kind::switchWindowsBackward)},
        {"switch window", std::nullopt},
        {"", std::nullopt},
        {"?", std::nullopt},
        {"hello there", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyboardShortcutCommands::parse(c.utterance), c.expected)
            << c.utterance.toStdString();
}

TEST(KeyboardShortcutCommands, NamesNinetySymbols) {
    // The count has to change together with the table. A missing name would give an empty string
    // below, not an error.
    EXPECT_EQ(KeyboardShortcutCommands::spokenSymbols().size(), 90);
    EXPECT_EQ(KeyboardShortcutCommands::spokenSymbols().value("back tick"), "`");
    EXPECT_EQ(KeyboardShortcutCommands::spokenSymbols().value("open curly bracket"), "{");
}
