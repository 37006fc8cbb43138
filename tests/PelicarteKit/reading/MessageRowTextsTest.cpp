/*
 * Checks the short texts that stand for reasoning and tool calls in a message row: counted
 * summaries, a one-line form of a single call and a spoken label for several. The functions take
 * their values and return strings, with no state between calls, so each case stands alone.
 */
#include "PelicarteKit/reading/views/MessageRowTexts.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

TEST(MessageRowTextsTest, SummariesCountStepsAndCalls) {
    EXPECT_EQ(reasoningSummary(1), QStringLiteral("1 reasoning step"));
    EXPECT_EQ(reasoningSummary(12), QStringLiteral("12 reasoning steps"));
    EXPECT_EQ(toolActivitySummary(1), QStringLiteral("Ran 1 tool"));
    EXPECT_EQ(toolActivitySummary(3), QStringLiteral("Ran 3 tools"));
    // Zero or negative counts give no summary at all, rather than "Ran 0 tools".
    EXPECT_EQ(toolActivitySummary(0), std::nullopt);
    EXPECT_EQ(toolActivitySummary(-1), std::nullopt);
}

TEST(MessageRowTextsTest, ToolLineKeepsTheNameAndTheDetailsFirstLineCutAt80) {
    const QString eighty(80, u'a');
    // Replacing one e with an e and a combining accent makes 81 UTF-16 units that still read as 80
    // characters, so a cut by units would wrongly shorten it.
    const QString accented = QString(80, u'e').replace(0, 1, QStringLiteral("e\u0301"));
    const struct {
        QString name;
        std::optional<QString> detail;
        QString expected;
    } cases[] = {
        {QStringLiteral("  Read \n"), std::nullopt, QStringLiteral("Read")},
        {QStringLiteral(" \t"), std::nullopt, QStringLiteral("tool")},
        {QStringLiteral("Bash"), QStringLiteral("  \n "), QStringLiteral("Bash")},
        {QStringLiteral("Bash"), QStringLiteral(" ls -la \nrm x"), QStringLiteral("Bash ls -la")},
        {QStringLiteral("Bash"), QStringLiteral("a\r\nb"), QStringLiteral("Bash a\r\nb")},
        {QStringLiteral("Bash"), QStringLiteral("\n\nsecond"), QStringLiteral("Bash second")},
        {QStringLiteral("Grep"), eighty, QStringLiteral("Grep ") + eighty},
        {QStringLiteral("Grep"), eighty + u'b', QStringLiteral("Grep ") + eighty + QChar(0x2026)},
        // A combining accent counts with its letter, so 80 characters are kept whole.
        {QStringLiteral("Grep"), accented, QStringLiteral("Grep ") + accented},
    };
    // The detail is trimmed before its first line is taken, which is why "\n\nsecond" gives
    // "second". A carriage return with line feed does not end the line here, and the ellipsis
    // comes on top of the 80 kept characters.
    for (const auto& c : cases)
        EXPECT_EQ(toolActivityLine(c.name, c.detail), c.expected) << c.name.toStdString();
}

TEST(MessageRowTextsTest, AccessibilityLabelJoinsTheNamesAsTheyArrived) {
    const QList<ReadingToolDescriptor> two{{QStringLiteral("a"), std::nullopt},
                                           {QStringLiteral("b"), QStringLiteral("x")}};
    EXPECT_EQ(toolActivityAccessibilityLabel(two), QStringLiteral("Ran 2 tools: a, b"));
    // A blank name is left out of the list but its call is still counted.
    const QList<ReadingToolDescriptor> blank{{QString(), std::nullopt}};
    EXPECT_EQ(toolActivityAccessibilityLabel(blank), QStringLiteral("Ran 1 tool"));
}

} // namespace
} // namespace pelicarte
