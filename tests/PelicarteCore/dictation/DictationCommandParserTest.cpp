/*
 * Pins how dictated speech becomes text and commands, when a paused session keeps listening, and
 * when dictation moves to another target. The parser cuts a spoken command off the end of a
 * phrase, rewrites a leading "slash" and spoken line breaks, and drops the full stop the
 * recogniser adds. The pause policy and the routing decision are plain functions of their
 * arguments, so their tests mostly probe the values on each side of a limit.
 */
#include "PelicarteCore/dictation/DictationCommandParser.h"
#include "PelicarteCore/dictation/DictationPausePolicy.h"
#include "PelicarteCore/dictation/DictationRoutingDecision.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pelicarte;
using Command = DictationVoiceCommand;

TEST(DictationCommandParser, ProcessesPhrases) {
    struct Case {
        const char16_t* phrase;
        const char16_t* text;
        std::optional<Command> command;
    };
    // A command counts only at the end of the phrase and needs both words, so "stop" and "resume
    // dictating now" stay text. Cutting it also removes its own punctuation but keeps what came
    // before: "Write the tests, stop dictation." leaves "Write the tests,". Without a command,
    // "Slash help. New line. Thanks." turns into "/help.", a line break and "Thanks", the last
    // full stop being dropped. Two spaces after "slash" prevent the rewrite, and a phrase of
    // blanks alone comes back untouched.
    const QList<Case> cases{
        {u"Write the tests, stop dictation.", u"Write the tests,", Command::stop},
        {u"Pause dictating", u"", Command::pause},
        {u"End dictation", u"", Command::stop},
        {u"Please continue dictation", u"Please", Command::resume},
        {u"stop", u"stop", std::nullopt},
        {u"resume dictating now", u"resume dictating now", std::nullopt},
        {u"hello\nworld stop dictation", u"hello world", Command::stop},
        {u"  hello  \n", u"hello", std::nullopt},
        {u"   ", u"   ", std::nullopt},
        {u"slash help me", u"/help me", std::nullopt},
        {u"Slash, compact now", u"/compact now", std::nullopt},
        {u"slash", u"slash", std::nullopt},
        {u"slash  help", u"slash  help", std::nullopt},
        {u"slashing it", u"slashing it", std::nullopt},
        {u"Slash help. New line. Thanks.", u"/help.\nThanks", std::nullopt},
        {u"hello new line world", u"hello\nworld", std::nullopt},
        {u"first line.  New Line,  second", u"first line.\nsecond", std::nullopt},
        {u"newline", u"\n", std::nullopt},
        {u"renewline here", u"renewline here", std::nullopt},
        {u"A new lines", u"A new lines", std::nullopt},
        // Word boundaries and white space are Unicode: an accented letter before the words keeps
        // them apart, and a no-break space separates them.
        {u"\u00e9new line x", u"\u00e9new line x", std::nullopt},
        {u"caf\u00e9 new\u00a0line x", u"caf\u00e9\nx", std::nullopt},
        {u"\u00bfStop dictation!", u"", Command::stop},
    };
    for (const Case& c : cases) {
        const auto result = DictationCommandParser::process(QString::fromUtf16(c.phrase));
        EXPECT_EQ(result.text, QString::fromUtf16(c.text))
            << QString::fromUtf16(c.phrase).toStdString();
        EXPECT_EQ(result.command, c.command) << QString::fromUtf16(c.phrase).toStdString();
    }
}

TEST(DictationCommandParser, SlashKeepsLeadingWhitespace) {
    // Only the word, its optional comma and the one space after it are replaced; the two leading
    // spaces survive.
    EXPECT_EQ(DictationCommandParser::applyLeadingSlashCommand("  Slash, compact now"),
              "  /compact now");
    EXPECT_EQ(DictationCommandParser::applyLeadingSlashCommand("slash go"), "/go");
}

TEST(DictationCommandParser, StripsOnlyTheRecognisersPeriod) {
    // The full stop goes when a letter stands before it and stays after a digit or another full
    // stop, or when it stands alone. White space after it is kept, so "Hello world. " loses one
    // character and still ends in a space.
    const QList<std::array<const char*, 2>> cases{
        {"Hello world.", "Hello world"},
        {"Hello world. ", "Hello world "},
        {"Hi.\n", "Hi\n"},
        {"Version 2.", "Version 2."},
        {"...", "..."},
        {".", "."},
        {"e.g.", "e.g"},
        {"", ""},
        {" \t", " \t"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DictationCommandParser::stripAutoPeriod(in), out) << in;
}

TEST(DictationCommandParser, FindsResumeAnywhere) {
    // Unlike the commands in process, resume is found in the middle of a phrase too, whatever the
    // case and with punctuation between the two words.
    for (const char* text :
         {"ok resume dictation please", "Continue, dictation!", "RESUME DICTATING"})
        EXPECT_TRUE(DictationCommandParser::containsResume(text)) << text;
    // The pairs are fixed: "resume dictating" matches, "continue dictating" does not, and a word
    // in between breaks the match.
    for (const char* text : {"resume the dictation", "continue dictating", "stop dictation", ""})
        EXPECT_FALSE(DictationCommandParser::containsResume(text)) << text;
}

TEST(DictationPausePolicy, ListensByPlatformAndBattery) {
    using DictationPausePolicy::resumeListenMode;
    const auto window = PauseListenMode::window(120);
    const auto indefinite = PauseListenMode::indefinite();
    const auto off = PauseListenMode::off();
    const auto desktop = DictationPlatform::desktop;
    const auto phone = DictationPlatform::phone;
    // Five minutes would be too few on battery, but the estimate does not matter on mains power.
    EXPECT_EQ(resumeListenMode({.platform = desktop,
                                .onBattery = false,
                                .minutesRemaining = 5,
                                .batteryFraction = {}}),
              indefinite);
    EXPECT_EQ(
        resumeListenMode(
            {.platform = phone, .onBattery = false, .minutesRemaining = {}, .batteryFraction = {}}),
        window);
    // The limit is 25 minutes and belongs to the listening side: 24.9 turns listening off, while
    // 25.0 below keeps it on.
    EXPECT_EQ(resumeListenMode({.platform = desktop,
                                .onBattery = true,
                                .minutesRemaining = 24.9,
                                .batteryFraction = {}}),
              off);
    EXPECT_EQ(resumeListenMode({.platform = desktop,
                                .onBattery = true,
                                .minutesRemaining = 25.0,
                                .batteryFraction = 0.5}),
              indefinite);
    // Without an estimate in minutes the charge decides, and 0.19 is too low.
    EXPECT_EQ(resumeListenMode({.platform = desktop,
                                .onBattery = true,
                                .minutesRemaining = {},
                                .batteryFraction = 0.19}),
              off);
    // A phone gets the limited window on battery as well as on mains power.
    EXPECT_EQ(
        resumeListenMode(
            {.platform = phone, .onBattery = true, .minutesRemaining = {}, .batteryFraction = {}}),
        window);
    // NaN compares false with any number, so a meaningless reading must not pass for a low
    // battery.
    EXPECT_EQ(resumeListenMode({.platform = desktop,
                                .onBattery = true,
                                .minutesRemaining = NAN,
                                .batteryFraction = NAN}),
              indefinite);
    // Two windows are equal only if their lengths are, so the comparisons above check the 120 as
    // well.
    EXPECT_NE(PauseListenMode::window(60), window);
    EXPECT_EQ(DictationPausePolicy::hostPlatform, DictationPlatform::desktop);
}

TEST(DictationRoutingDecision, HandsOffOnlyAtABoundaryToAnotherTarget) {
    using DictationRoutingDecision::shouldHandOff;
    // With nothing newly focused there is nowhere to go, so dictation stays where it is.
    EXPECT_FALSE(
        shouldHandOff({.currentTargetId = "a", .newlyFocusedId = {}, .atSentenceBoundary = true}));
    // Having no current target counts as being on a different one, but the next case shows that
    // the boundary is still required.
    EXPECT_TRUE(
        shouldHandOff({.currentTargetId = {}, .newlyFocusedId = "b", .atSentenceBoundary = true}));
    EXPECT_FALSE(
        shouldHandOff({.currentTargetId = {}, .newlyFocusedId = "b", .atSentenceBoundary = false}));
    EXPECT_FALSE(
        shouldHandOff({.currentTargetId = "a", .newlyFocusedId = "a", .atSentenceBoundary = true}));
    EXPECT_TRUE(
        shouldHandOff({.currentTargetId = "a", .newlyFocusedId = "b", .atSentenceBoundary = true}));

    using DictationRoutingDecision::nextBoundaryState;
    // A line break makes a boundary even when blanks or a tab follow it.
    EXPECT_TRUE(nextBoundaryState("done\n", false));
    EXPECT_TRUE(nextBoundaryState("done\n  ", false));
    EXPECT_TRUE(nextBoundaryState("done\r\t", false));
    // New text overrides the earlier state, and a full stop alone is no boundary.
    EXPECT_FALSE(nextBoundaryState("done.", true));
    // Empty text says nothing new, so the earlier state is kept.
    EXPECT_TRUE(nextBoundaryState("", true));
    EXPECT_FALSE(nextBoundaryState("  ", false));
}
