#include "PelicarteCore/reading/ReadingClutterClassifier.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

using Category = ReadingClutterCategory;
using Confidence = ReadingClutterConfidence;

ReadingMessage clutterAssistant(const QString& text) {
    ReadingMessage message;
    message.role = ReadingRole::assistant;
    message.text = text;
    return message;
}

ReadingClutterLabel high(Category category, qint64 count = 0) {
    return ReadingClutterLabel::makeClutter(category, Confidence::high, count);
}

ReadingClutterLabel low(Category category, qint64 count = 0) {
    return ReadingClutterLabel::makeClutter(category, Confidence::low, count);
}

const QString longSentence =
    u"This paragraph explains the change in plain words for the reader."_qs;
const QString findingsTable = u"| Severity | File | Issue |\n|---|---|---|\n| High | a.cpp | x |\n"
                              "| Low | b.cpp | y |\n| Low | c.cpp | z |"_qs;

struct ClutterCase {
    const char* name;
    QString text;
    ReadingClutterLabel expected;
};

TEST(ReadingClutterClassifier, LabelsAssistantTextsByTheFirstRuleThatHolds) {
    const QString longQuestion = QString(241, u'a') + u'?';
    const QList<ClutterCase> cases = {
        {"blank", u" \n\t "_qs, ReadingClutterLabel::gist()},
        {"plain prose", longSentence, ReadingClutterLabel::gist()},
        {"qa evidence", u"QA-EVIDENCE: screenshot attached"_qs, high(Category::qaEvidence)},
        {"reviewed-by anywhere", u"Some words\nReviewed-by: bot"_qs, high(Category::codeReview)},
        {"code review heading with more words", u"## Code Review of the parser\nok"_qs,
         high(Category::codeReview)},
        {"qa report heading alone", u"# QA Report"_qs, high(Category::codeReview)},
        {"qa report heading with more words is not one", u"# QA Report for today"_qs,
         ReadingClutterLabel::gist()},
        {"packet approved", u"All good: PACKET APPROVED"_qs, high(Category::codeReview)},
        {"clean verdict in three lines", u"Reviewed the diff.\nNo Findings.\nDone."_qs,
         high(Category::codeReview, 0)},
        {"clean verdict in five lines does not decide", u"a\nb\nno findings\nd\ne"_qs,
         ReadingClutterLabel::gist()},
        {"findings table", findingsTable, high(Category::codeReview, 3)},
        {"findings table padded by prose", u"Summary first.\n"_qs + findingsTable + u"\nThanks"_qs,
         high(Category::codeReview, 3)},
        {"header naming one column word", u"| Severity | Notes |\n|---|---|\n| High | x |"_qs,
         ReadingClutterLabel::gist()},
        {"blank line between header and separator",
         u"| Severity | File | Issue |\n\n|---|---|---|\n| High | a.cpp | x |"_qs,
         ReadingClutterLabel::gist()},
        {"file:line counts three words", u"| file:line | note |\n|---|---|"_qs,
         high(Category::codeReview, 0)},
        {"markers at exactly 0.6", u"STEP-1/3: build\nSTEP-2/3: test\nCHANGE-start\nok\nfine"_qs,
         high(Category::processMarker)},
        {"markers with a sentence of prose",
         u"STEP-1/3: build\nSTEP-2/3: test\nCHANGE-start\nok\n"_qs + longSentence,
         ReadingClutterLabel::gist()},
        {"starting a workflow and step evidence", u"Starting QA run\nStep 2b evidence: log"_qs,
         high(Category::processMarker)},
        {"three severity lines", u"- **High** leak\n* Medium race\n1. Low typo\nsee above"_qs,
         high(Category::codeReview, 3)},
        {"two severity lines", u"- **High** leak\n* Medium race\nok\nfine"_qs,
         low(Category::codeReview, 2)},
        {"two severity lines with prose", u"- **High** leak\n* Medium race\n"_qs + longSentence,
         ReadingClutterLabel::gist()},
        {"tool lines at 0.75", u"$ make\n$ make test\n$ ls\nall done"_qs, high(Category::toolDump)},
        {"tool lines at exactly 0.6 are not dominant",
         u"$ make\n12 passed, 0 failed\n    at main (x.js:1)\nok\nfine"_qs,
         low(Category::toolDump)},
        {"tool lines at 0.5", u"$ make\n$ ls\nok\nfine"_qs, low(Category::toolDump)},
        {"tool lines at 0.5 with prose", u"$ make\n$ ls\nok\n"_qs + longSentence,
         ReadingClutterLabel::gist()},
        {"three commands are too few", u"$ make\n$ ls\n$ pwd"_qs, ReadingClutterLabel::gist()},
        {"diff lines", u"diff --git a/x b/x\n--- a/x\n+++ b/x\n@@ -1 +1 @@"_qs,
         high(Category::toolDump)},
        {"question beats a findings table", findingsTable + u"\nShall I fix them?"_qs,
         ReadingClutterLabel::gist()},
        {"quoted question does not count", findingsTable + u"\n> Shall I fix them?"_qs,
         high(Category::codeReview, 3)},
        {"fenced question does not count", findingsTable + u"\n```Shall I?"_qs,
         high(Category::codeReview, 3)},
        {"long question does not count", findingsTable + u'\n' + longQuestion,
         high(Category::codeReview, 3)},
        {"carriage returns belong to the line end",
         u"$ make\r\n$ ls\r\n$ pwd\r\nShall I go on?\r\nok"_qs, ReadingClutterLabel::gist()},
    };
    for (const ClutterCase& c : cases)
        EXPECT_EQ(ReadingClutterClassifier::classify(clutterAssistant(c.text)), c.expected)
            << c.name;
}

TEST(ReadingClutterClassifier, UserMessagesAndImagesAreAlwaysGist) {
    ReadingMessage user = clutterAssistant(u"QA-EVIDENCE: x"_qs);
    user.role = ReadingRole::user;
    ReadingMessage withImage = clutterAssistant(u"QA-EVIDENCE: x"_qs);
    withImage.images.append(ReadingImage{u"image/png"_qs, u"AAAA"_qs});
    EXPECT_EQ(ReadingClutterClassifier::classify(user), ReadingClutterLabel::gist());
    EXPECT_EQ(ReadingClutterClassifier::classify(withImage), ReadingClutterLabel::gist());
}

TEST(ReadingClutterClassifier, LabelPropertiesAndRawValues) {
    EXPECT_FALSE(ReadingClutterLabel::gist().defaultsCollapsed());
    EXPECT_FALSE(ReadingClutterLabel::gist().isTier2Candidate());
    EXPECT_TRUE(high(Category::toolDump).defaultsCollapsed());
    EXPECT_FALSE(high(Category::toolDump).isTier2Candidate());
    EXPECT_TRUE(low(Category::toolDump).isTier2Candidate());
    EXPECT_FALSE(low(Category::toolDump).defaultsCollapsed());
    EXPECT_NE(high(Category::codeReview, 2), high(Category::codeReview, 3));
    for (const Category category :
         {Category::processMarker, Category::codeReview, Category::qaEvidence, Category::toolDump})
        EXPECT_EQ(readingClutterCategoryFromRawValue(rawValue(category)), category);
    EXPECT_EQ(readingClutterCategoryFromRawValue(u"ToolDump"), std::nullopt);
    EXPECT_EQ(readingClutterConfidenceFromRawValue(u"low"), Confidence::low);
    EXPECT_EQ(readingClutterConfidenceFromRawValue(u"medium"), std::nullopt);
}

} // namespace
