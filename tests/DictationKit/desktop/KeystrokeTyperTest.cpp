/*
 * Checks the typer's rules for text, key codes and application names through its static functions,
 * so no display is needed and no key is pressed. Most tests are tables of an input and its exact
 * outcome.
 */
#include "DictationKit/desktop/KeystrokeTyper.h"

#include <gtest/gtest.h>

using dictation::KeyboardKey;
using dictation::KeystrokeTyper;
using dictation::RunningApplication;

TEST(KeystrokeTyper, TheSpokenNewLineRuleEatsTheSpacesAroundItAndOneMark) {
    EXPECT_EQ(KeystrokeTyper::applyVoiceCommands("first line new line second line"),
              "first line\nsecond line");
    // The full stop after the spoken break goes with it, while "Newlines" below stays because only
    // the whole word counts.
    EXPECT_EQ(KeystrokeTyper::applyVoiceCommands("one newline."), "one\n");
    EXPECT_EQ(KeystrokeTyper::applyVoiceCommands("Newlines"), "Newlines");
}

TEST(KeystrokeTyper, TheLastSentenceRunsFromAfterThePreviousMarkToTheEnd) {
    // "Two three." gives 10: the space after the previous mark is not counted, but spaces at the
    // end are, so "Hi!   " gives 6. With the flag as one character, " wins" brings the last case
    // to 6, where UTF-16 units would give 9.
    const struct {
        QString text;
        int length;
    } cases[] = {
        {"One. Two three.", 10},
        {"One. Two three", 9},
        {"One.", 4},
        {"Hi!   ", 6},
        {"   ", 3},
        {"", 0},
        {"One? Two! ", 5},
        // Characters, not code units: the flag is one.
        {"Go. 🇫🇷 wins", 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeystrokeTyper::lastSentenceLength(c.text), c.length) << c.text.toStdString();
}

TEST(KeystrokeTyper, TheDeltaSuffixIsWhatFollowsAWholeCharacterPrefix) {
    EXPECT_EQ(KeystrokeTyper::deltaSuffix("hello", "hello world"), " world");
    // Both texts begin with "hel", but the old one is not a prefix as a whole, so the full new
    // text comes back and not just "p".
    EXPECT_EQ(KeystrokeTyper::deltaSuffix("hello", "help"), "help");
    EXPECT_EQ(KeystrokeTyper::deltaSuffix("", "help"), "help");
    // An accent added to the last letter changes that character: nothing of it is a suffix.
    EXPECT_EQ(KeystrokeTyper::deltaSuffix("cafe", QString::fromUtf8("cafe\u0301")),
              QString::fromUtf8("cafe\u0301"));
}

TEST(KeystrokeTyper, VirtualKeyCodesFollowTheTable) {
    // Keys outside the table fall back to the first of their kind: "é" gives the code of "a", the
    // digit "x" that of "0", and F13 that of F1. A caller cannot tell such a fallback from the
    // real key.
    const struct {
        KeyboardKey key;
        quint16 code;
    } cases[] = {
        {KeyboardKey::letter("a"), 0},
        {KeyboardKey::letter("Q"), 12},
        {KeyboardKey::letter("z"), 6},
        {KeyboardKey::letter(QString::fromUtf8("é")), 0},
        {KeyboardKey::digit("0"), 29},
        {KeyboardKey::digit("5"), 23},
        {KeyboardKey::digit("9"), 25},
        {KeyboardKey::digit("x"), 29},
        {KeyboardKey::fkey(1), 122},
        {KeyboardKey::fkey(2), 120},
        {KeyboardKey::fkey(12), 111},
        {KeyboardKey::fkey(13), 122},
        {KeyboardKey::plain(KeyboardKey::Kind::escape), 53},
        {KeyboardKey::plain(KeyboardKey::Kind::returnKey), 36},
        {KeyboardKey::plain(KeyboardKey::Kind::forwardDelete), 117},
        {KeyboardKey::plain(KeyboardKey::Kind::down), 125},
        {KeyboardKey::plain(KeyboardKey::Kind::pageDown), 121},
        {KeyboardKey::plain(KeyboardKey::Kind::backtick), 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeystrokeTyper::virtualKeyCode(c.key), c.code)
            << c.key.character.toStdString() << " " << int(c.key.kind) << " " << c.key.number;
}

TEST(KeystrokeTyper, RunningAppsMatchByNameThenPrefixThenContainsThenClass) {
    const RunningApplication vsCode{1, 11, "Code", "main.cpp - Visual Studio Code"};
    const RunningApplication code{2, 12, "Other", "Code"};
    const RunningApplication terminal{3, 13, "XTerm", "Terminal"};
    const RunningApplication slack{4, 14, "Slack", "general | Acme"};
    const QList<RunningApplication> all{vsCode, code, terminal, slack};
    // With all four present "code" finds the window named exactly so, although an earlier one
    // contains the word. Without it, containing the word is enough. "xterm" is in no name and
    // matches by class. A blank name must be turned away first, since an empty string is a prefix
    // of every name.
    const struct {
        QString name;
        QList<RunningApplication> among;
        std::optional<RunningApplication> match;
    } cases[] = {
        {"code", all, code},
        {" \tCODE\t ", all, code},
        {"code", {vsCode, terminal}, vsCode},
        {"term", all, terminal},
        {"xterm", all, terminal},
        {"slack", all, slack},
        {"   ", all, std::nullopt},
        {"firefox", all, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeystrokeTyper::matchRunningApp(c.name, c.among), c.match)
            << c.name.toStdString();
}

TEST(KeystrokeTyper, ControlCharactersFromTheServerAreDroppedButLineFeedsStay) {
    // Without its escape character "[2J" is ordinary text and stays. "\r\n" shrinks to a single
    // line feed. The no-break space U+00A0 lies just above the control range that ends at U+009F,
    // so it is kept.
    EXPECT_EQ(KeystrokeTyper::withoutControlCharacters(
                  QString::fromUtf8("a\tb\x1b[2J\r\nc\u0085d\u009b\x7f\u00a0é✳")),
              QString::fromUtf8("ab[2J\ncd\u00a0é✳"));
}
