/*
 * Checks the rules that tell the gist of a conversation from clutter such as reviews, process
 * markers and tool output. classify takes a message and returns a label holding a category, a
 * confidence and a count of findings. User messages and messages with images are gist whatever
 * they say. A high confidence label starts collapsed, while a low one is a candidate for the
 * second tier instead.
 */
#include "PelicarteCore/reading/ReadingClutterClassifier.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

using ClutterCategory = ReadingClutterCategory;
using ClutterConfidence = ReadingClutterConfidence;

ReadingMessage clutterAssistant(const QString& text) {
    ReadingMessage message;
    message.role = ReadingRole::assistant;
    message.text = text;
    return message;
}

// A count of 0 serves for categories that count nothing as well as for a review without findings.
ReadingClutterLabel clutterHigh(ClutterCategory category, qint64 count = 0) {
    return ReadingClutterLabel::makeClutter(category, ClutterConfidence::high, count);
}

ReadingClutterLabel clutterLow(ClutterCategory category, qint64 count = 0) {
    return ReadingClutterLabel::makeClutter(category, ClutterConfidence::low, count);
}

// Appended to a text that would otherwise be labelled, this sentence tips the borderline cases
// below back to gist.
const QString clutterProse =
    u"This paragraph explains the change in plain words for the reader."_qs;
// Of the five lines the header and the separator are not findings, so the expected count is 3.
const QString clutterFindingsTable =
    u"| Severity | File | Issue |\n|---|---|---|\n| High | a.cpp | x |\n"
    "| Low | b.cpp | y |\n| Low | c.cpp | z |"_qs;

struct ClutterCase {
    const char* name;
    QString text;
    ReadingClutterLabel expected;
};

// The thresholds show in the line counts. Three marker lines of 5 are 0.6 and enough for high
// confidence, whereas tool lines at 0.6 stay low and need more, such as 3 of 4. Three commands
// alone are all tool lines, yet too few to judge. Three severity lines give high and two give low,
// and prose beside a low match makes it gist.
TEST(ReadingClutterClassifier, LabelsAssistantTextsByTheFirstRuleThatHolds) {
    // 242 characters with the question mark, too long to be taken as a question put to the user.
    const QString longQuestion = QString(241, u'a') + u'?';
    // A short question to the user wins over the other rules, since hiding it would hide something
    // that waits for an answer. Quoted, fenced and overlong questions do not count, so the
    // findings table decides again. In the carriage return case the question is found only if the
    // \r is taken off with the line end; otherwise the line would not end in a question mark.
    const QList<ClutterCase> cases = {
        {"blank", u" \n\t "_qs, ReadingClutterLabel::gist()},
        {"plain prose", clutterProse, ReadingClutterLabel::gist()},
        {"qa evidence", u"QA-EVIDENCE: screenshot attached"_qs,
         clutterHigh(ClutterCategory::qaEvidence)},
        {"reviewed-by anywhere", u"Some words\nReviewed-by: bot"_qs,
         clutterHigh(ClutterCategory::codeReview)},
        {"code review heading with more words", u"## Code Review of the parser\nok"_qs,
         clutterHigh(ClutterCategory::codeReview)},
        {"qa report heading alone", u"# QA Report"_qs, clutterHigh(ClutterCategory::codeReview)},
        {"qa report heading with more words is not one", u"# QA Report for today"_qs,
         ReadingClutterLabel::gist()},
        {"packet approved", u"All good: PACKET APPROVED"_qs,
         clutterHigh(ClutterCategory::codeReview)},
        {"clean verdict in three lines", u"Reviewed the diff.\nNo Findings.\nDone."_qs,
         clutterHigh(ClutterCategory::codeReview, 0)},
        {"clean verdict in five lines does not decide", u"a\nb\nno findings\nd\ne"_qs,
         ReadingClutterLabel::gist()},
        {"findings table", clutterFindingsTable, clutterHigh(ClutterCategory::codeReview, 3)},
        {"findings table padded by prose",
         u"Summary first.\n"_qs + clutterFindingsTable + u"\nThanks"_qs,
         clutterHigh(ClutterCategory::codeReview, 3)},
        {"header naming one column word", u"| Severity | Notes |\n|---|---|\n| High | x |"_qs,
         ReadingClutterLabel::gist()},
        {"blank line between header and separator",
         u"| Severity | File | Issue |\n\n|---|---|---|\n| High | a.cpp | x |"_qs,
         ReadingClutterLabel::gist()},
        {"file:line counts three words", u"| file:line | note |\n|---|---|"_qs,
         clutterHigh(ClutterCategory::codeReview, 0)},
        {"markers at exactly 0.6", u"STEP-1/3: build\nSTEP-2/3: test\nCHANGE-start\nok\nfine"_qs,
         clutterHigh(ClutterCategory::processMarker)},
        {"markers with a sentence of prose",
         u"STEP-1/3: build\nSTEP-2/3: test\nCHANGE-start\nok\n"_qs + clutterProse,
         ReadingClutterLabel::gist()},
        {"starting a workflow and step evidence", u"Starting QA run\nStep 2b evidence: log"_qs,
         clutterHigh(ClutterCategory::processMarker)},
        {"three severity lines", u"- **High** leak\n* Medium race\n1. Low typo\nsee above"_qs,
         clutterHigh(ClutterCategory::codeReview, 3)},
        {"two severity lines", u"- **High** leak\n* Medium race\nok\nfine"_qs,
         clutterLow(ClutterCategory::codeReview, 2)},
        {"two severity lines with prose", u"- **High** leak\n* Medium race\n"_qs + clutterProse,
         ReadingClutterLabel::gist()},
        {"tool lines at 0.75", u"$ make\n$ make test\n$ ls\nall done"_qs,
         clutterHigh(ClutterCategory::toolDump)},
        {"tool lines at exactly 0.6 are not dominant",
         u"$ make\n12 passed, 0 failed\n    at main (x.js:1)\nok\nfine"_qs,
         clutterLow(ClutterCategory::toolDump)},
        {"tool lines at 0.5", u"$ make\n$ ls\nok\nfine"_qs, clutterLow(ClutterCategory::toolDump)},
        {"tool lines at 0.5 with prose", u"$ make\n$ ls\nok\n"_qs + clutterProse,
         ReadingClutterLabel::gist()},
        {"three commands are too few", u"$ make\n$ ls\n$ pwd"_qs, ReadingClutterLabel::gist()},
        {"diff lines", u"diff --git a/x b/x\n--- a/x\n+++ b/x\n@@ -1 +1 @@"_qs,
         clutterHigh(ClutterCategory::toolDump)},
        {"question beats a findings table", clutterFindingsTable + u"\nShall I fix them?"_qs,
         ReadingClutterLabel::gist()},
        {"quoted question does not count", clutterFindingsTable + u"\n> Shall I fix them?"_qs,
         clutterHigh(ClutterCategory::codeReview, 3)},
        {"fenced question does not count", clutterFindingsTable + u"\n```Shall I?"_qs,
         clutterHigh(ClutterCategory::codeReview, 3)},
        {"long question does not count", clutterFindingsTable + u'\n' + longQuestion,
         clutterHigh(ClutterCategory::codeReview, 3)},
        {"carriage returns belong to the line end",
         u"$ make\r\n$ ls\r\n$ pwd\r\nShall I go on?\r\nok"_qs, ReadingClutterLabel::gist()},
    };
    // The case's name is printed on a failure, and EXPECT lets the remaining cases run.
    for (const ClutterCase& c : cases)
        EXPECT_EQ(ReadingClutterClassifier::classify(clutterAssistant(c.text)), c.expected)
            << c.name;
}

TEST(ReadingClutterClassifier, UserMessagesAndImagesAreAlwaysGist) {
    // The same opening gives an assistant text the qaEvidence label with high confidence, so the
    // role, and below it the image, must be what changes the outcome.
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
    EXPECT_TRUE(clutterHigh(ClutterCategory::toolDump).defaultsCollapsed());
    EXPECT_FALSE(clutterHigh(ClutterCategory::toolDump).isTier2Candidate());
    EXPECT_TRUE(clutterLow(ClutterCategory::toolDump).isTier2Candidate());
    EXPECT_FALSE(clutterLow(ClutterCategory::toolDump).defaultsCollapsed());
    // The count takes part in comparison, so the table of cases above checks the number of
    // findings too.
    EXPECT_NE(clutterHigh(ClutterCategory::codeReview, 2),
              clutterHigh(ClutterCategory::codeReview, 3));
    // Each category must survive the way to its raw value and back, or a stored label would be
    // read as another category or as none.
    for (const ClutterCategory category :
         {ClutterCategory::processMarker, ClutterCategory::codeReview, ClutterCategory::qaEvidence,
          ClutterCategory::toolDump})
        EXPECT_EQ(readingClutterCategoryFromRawValue(rawValue(category)), category);
    // Raw values are matched with regard to case, and an unknown one gives no value instead of a
    // default.
    EXPECT_EQ(readingClutterCategoryFromRawValue(u"ToolDump"), std::nullopt);
    EXPECT_EQ(readingClutterConfidenceFromRawValue(u"low"), ClutterConfidence::low);
    EXPECT_EQ(readingClutterConfidenceFromRawValue(u"medium"), std::nullopt);
}

} // namespace
