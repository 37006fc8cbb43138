/*
 * Pins the pieces that turn changing transcripts into text that can only be added to. The cloud
 * assembler decides whether a new final revises the last one or follows it, and the text assembler
 * keeps just the latest transcript. The planner compares what has been emitted with the full text
 * and returns the part still to be typed, by characters in delta and by whole words in
 * onDeviceAppend. Its word helpers are tested on their own at the end.
 */
#include "PelicarteCore/dictation/DictationStreamPlanner.h"
#include "PelicarteCore/dictation/CloudDictationAssembler.h"
#include "PelicarteCore/dictation/DictationTextAssembler.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(CloudDictationAssembler, MergesRevisionsAndAppendsNewFinals) {
    struct Step {
        const char16_t* final;
        const char16_t* text;
    };
    // A final that shares enough of its beginning with the last one replaces it, ignoring case;
    // otherwise it is appended after a space. After "hello there", "hellos" shares five characters
    // and replaces it, while the longer "hellfire" shares four and is appended.
    const QList<QList<Step>> runs{
        {{u"hello there", u"hello there"}, {u"hello there", u"hello there"}},
        {{u"Hello there, how are", u"Hello there, how are"},
         {u"Hello there, how are you", u"Hello there, how are you"},
         {u"Next sentence.", u"Hello there, how are you Next sentence."},
         {u"next sentence is here", u"Hello there, how are you next sentence is here"}},
        {{u"hello there", u"hello there"}, {u"hellfire", u"hello there hellfire"}},
        {{u"hello there", u"hello there"}, {u"hellos", u"hellos"}},
        // Characters, not code units: «é» as e and a combining accent is one character.
        {{u"cafe\u0301 au lait", u"cafe\u0301 au lait"}, {u"cafe\u0301 noir", u"cafe\u0301 noir"}},
    };
    for (const auto& run : runs) {
        // Each run needs a fresh assembler, since every step builds on the one before.
        CloudDictationAssembler assembler;
        for (const Step& step : run) {
            assembler.ingestFinal(QString::fromUtf16(step.final));
            EXPECT_EQ(assembler.text, QString::fromUtf16(step.text))
                << assembler.text.toStdString();
            // The last final is stored as received, whether it replaced text or was appended.
            EXPECT_EQ(assembler.lastFinalText, QString::fromUtf16(step.final));
        }
    }
}

TEST(CloudDictationAssembler, RevisionKeepsEarlierTextOfALongRun) {
    CloudDictationAssembler assembler;
    assembler.ingestFinal("first part.");
    assembler.ingestFinal("\U0001F1E9\U0001F1EA flag then words");
    // Only the last final is revised, so "first part." must survive. The flag is one character
    // made of two code points and must not be split.
    assembler.ingestFinal("\U0001F1E9\U0001F1EA flag then more");
    EXPECT_EQ(assembler.text, "first part. \U0001F1E9\U0001F1EA flag then more");
    assembler.reset();
    EXPECT_EQ(assembler, CloudDictationAssembler{});
}

TEST(DictationTextAssembler, YieldsTheLatestTranscriptTrimmed) {
    DictationTextAssembler assembler;
    assembler.update("  hi \n");
    EXPECT_EQ(assembler.textToSend(), "hi");
    // The no-break space is trimmed too, and text that trims to nothing gives no value, not an
    // empty string.
    assembler.update(QString::fromUtf16(u" \n\u00a0 \n"));
    EXPECT_EQ(assembler.textToSend(), std::nullopt);
    assembler.reset();
    EXPECT_EQ(assembler.latest, "");
}

TEST(DictationStreamPlanner, DeltaIsFullAfterTheCommonPrefix) {
    using DictationStreamPlanner::delta;
    // The result is the rest of the full text after the shared beginning: "hello there" and "hello
    // world" share "hello ", which leaves "world". Nothing asks for emitted text to be deleted, so
    // a full text that only got shorter gives an empty result.
    const QList<std::array<const char16_t*, 3>> cases{
        {u"hello wor", u"hello world", u"ld"},
        {u"hello world", u"hello world", u""},
        {u"hello there", u"hello world", u"world"},
        {u"", u"abc", u"abc"},
        {u"abc", u"", u""},
        // A combining accent joins the character before it, which is then new as a whole.
        {u"cafe", u"cafe\u0301s", u"e\u0301s"},
        {u"\U0001F1E9\U0001F1EA", u"\U0001F1E9\U0001F1EB", u"\U0001F1E9\U0001F1EB"},
    };
    for (const auto& [emitted, full, expected] : cases) {
        const QString e = QString::fromUtf16(emitted);
        const QString f = QString::fromUtf16(full);
        EXPECT_EQ(delta({.emitted = e, .full = f}), QString::fromUtf16(expected))
            << e.toStdString() << " | " << f.toStdString();
    }
}

TEST(DictationStreamPlanner, OnDeviceAppendIsForwardOnly) {
    using DictationStreamPlanner::onDeviceAppend;
    // Words are compared without case or outer punctuation, and the result brings its own leading
    // space unless the emitted text is empty or ends in one. In "we need to buy some milk" one of
    // the two changed middle words still fits, so only " today" is new. In "this is a test" the
    // single middle word changed, so the whole text is added. A cut-off last word is matched from
    // five letters ("trans") but not from three ("tra").
    const QList<std::array<const char*, 3>> cases{
        {"", "hello world", "hello world"},
        {"hello world", "hello world how are you", " how are you"},
        {"hello ", "hello world", "world"},
        {"hello world", "Hello, world! how are you", " how are you"},
        {"hello world how are you", "hello world", ""},
        {"hello world", "hello there", ""},
        {"hello world", "hello there friend", " friend"},
        {"hello world", "hello there world again", " again"},
        {"we need to buy some milk", "we need to get some milk today", " today"},
        {"this is a test", "this is the test of", " this is the test of"},
        {"I like transcri", "transcription works", " works"},
        {"I like trans", "transcription works", " works"},
        {"I like tra", "transcription works", " transcription works"},
        {"one two three four", "three four five six", " five six"},
        {"one two three four", "x three four five", " five"},
        {"hello", "help", ""},
        {"hello", "help me", " help me"},
        {"same words", "same words", ""},
        // A word of punctuation only matches nothing, so it cannot confirm anything.
        {"-- done", "-- done now", " -- done now"},
    };
    for (const auto& [emitted, full, expected] : cases) {
        const QString e = emitted;
        const QString f = full;
        EXPECT_EQ(onDeviceAppend({.emitted = e, .full = f}), expected) << emitted << " | " << full;
    }
}

TEST(DictationStreamPlanner, WordsAndKeys) {
    using namespace DictationStreamPlanner;
    // The no-break space and the line separator divide words as an ordinary space does, and runs
    // of them leave no empty words.
    EXPECT_EQ(words(QString::fromUtf16(u" a\u00a0b\nc\u2028d  ")),
              QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(words("   "), QStringList());
    // Only outer punctuation is removed, so the apostrophe inside the word stays.
    EXPECT_EQ(key("\"Don't!\""), "don't");
    EXPECT_EQ(key(QString::fromUtf16(u"\u00bfQu\u00e9?")), QString::fromUtf16(u"qu\u00e9"));
    EXPECT_TRUE(wordsMatch("World!", "world"));
    // Punctuation alone has no letters to compare, so it does not even match itself.
    EXPECT_FALSE(wordsMatch("...", "..."));
    // "a" matches "A." and "b" matches "b", then "c" meets "x" and the count stops at 2.
    EXPECT_EQ(commonWordPrefixCount({"a", "b", "c"}, {"A.", "b", "x"}), 2);
    EXPECT_EQ(commonWordPrefixCount({}, {"a"}), 0);
}

TEST(DictationStreamPlanner, MiddleAlignmentNeedsHalfTheMiddleWordsInOrder) {
    using DictationStreamPlanner::middleAligns;
    const QStringList emitted{"we", "need", "to", "buy", "some", "milk"};
    const QStringList full{"we", "need", "to", "get", "some", "milk", "today"};
    // The first three words agree, and p is the place of "milk" in the full text. Between them
    // "buy some" faces "get some": one word of two fits, which is just half.
    EXPECT_TRUE(middleAligns({.emitted = emitted, .full = full, .k = 3, .p = 5}));
    // Here "buy some" faces "get a" and no word fits.
    const QStringList other{"we", "need", "to", "get", "a", "milk", "today"};
    EXPECT_FALSE(middleAligns({.emitted = emitted, .full = other, .k = 3, .p = 5}));
    // With k equal to p nothing lies between, so there is nothing to contradict the match.
    EXPECT_TRUE(middleAligns({.emitted = emitted, .full = full, .k = 5, .p = 5}));
}
