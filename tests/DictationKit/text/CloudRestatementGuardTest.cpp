#include "DictationKit/text/CloudRestatementGuard.h"

#include <QList>

#include <gtest/gtest.h>

using dictation::CloudRestatementGuard::newSegmentToType;

TEST(CloudRestatementGuard, DropsWhatWasTypedAlready) {
    struct Case {
        QString typed;
        QString candidate;
        QString expected;
    };
    const QString parser = "I think we should refactor the parser module";
    const QList<Case> cases{
        {parser, "refactor the parser module and add tests", "and add tests"},
        {parser, "Refactor the parser module.", "Refactor the parser module."},
        {"please run the build now", "Run the build", ""},
        {parser, "short text", "short text"},
        {"we are done", "done and dusted for today", "done and dusted for today"},
        {"alpha beta gamma deltas", "gamma deltas epsilon", "epsilon"},
        {"alpha beta gamma delta", "gamma delta epsilon", "gamma delta epsilon"},
        {"", "refactor the parser module", "refactor the parser module"},
        {parser, "  refactor the parser module\nand   add tests ", "and add tests"},
        {"", "  keeps its own spaces  ", "  keeps its own spaces  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(newSegmentToType({.typedSoFar = c.typed, .candidate = c.candidate}), c.expected)
            << c.candidate.toStdString();
}

TEST(CloudRestatementGuard, LooksBackOnly200Characters) {
    const QString restated = "refactor the parser module";
    const QString typed = restated + QString(" filler").repeated(30);
    EXPECT_EQ(newSegmentToType({.typedSoFar = typed, .candidate = restated}), restated);
    const QString recent = QString("filler ").repeated(20) + restated;
    EXPECT_EQ(newSegmentToType({.typedSoFar = recent, .candidate = restated}), "");
}
