#include "DictationKit/text/TranscriptCleanup.h"

#include <QList>

#include <gtest/gtest.h>

using dictation::TranscriptCleanup::clean;

TEST(TranscriptCleanup, CorrectsWhatRecognitionWrote) {
    struct Case {
        QString text;
        QString expected;
    };
    const QList<Case> cases{
        {"Hello. Period.", "Hello."},
        {"Hello. period", "Hello."},
        {"Hello, comma.", "Hello,"},
        {"Yes, Comma, then no", "Yes,, then no"},
        {"Well, However it works", "Well, however it works"},
        {"Yes, And then", "Yes, and then"},
        {"Call the office, Monday works", "Call the office, Monday works"},
        {"Yes, I agree", "Yes, I agree"},
        {"1 thing", "One thing"},
        {"I have 1 idea", "I have one idea"},
        {"Done. 1 more", "Done. One more"},
        {"Done,\n  1 more", "Done,\n  One more"},
        {"\U0001F600 1 more", "\U0001F600 one more"},
        {"Item 1.5 and $1 and 1% and 1:30 and 1-2 and 11",
         "Item 1.5 and $1 and 1% and 1:30 and 1-2 and 11"},
        {"first line\n.", "first line\n"},
        {"first\n. second", "first\n second"},
        {"first\n.\nthird", "first\n\nthird"},
        {"first\n.net", "first\n.net"},
        {"slash help", "/help"},
        {"  Slash compact", "/compact"},
        {"run this\nslash help", "run this\n/help"},
        {"slashdot", "slashdot"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clean(c.text), c.expected) << c.text.toStdString();
}
