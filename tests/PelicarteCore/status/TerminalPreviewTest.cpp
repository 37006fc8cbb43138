/*
 * Checks how a raw screen capture becomes preview text, a line count, a summary sentence and an
 * idle flag, and how long captures are cut from the front. A missing, empty or blank capture gives
 * the idle result.
 */
#include "PelicarteCore/status/TerminalPreview.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(TerminalPreview, SummaryCountsLinesWithContent) {
    const QString idle =
        QStringLiteral("No recent output — this session may be idle or just started.");
    struct Case {
        std::optional<QString> raw;
        TerminalPreview::Rendered expected;
    };
    // Line ends become "\n" and trailing blank lines go, but blank lines inside stay without being
    // counted: "a\r\rb" shows three lines and counts 2.
    const Case cases[] = {
        {std::nullopt, {QString(), 0, idle, true}},
        {QString(), {QString(), 0, idle, true}},
        {QStringLiteral(" \n\t\n  "), {QString(), 0, idle, true}},
        {QStringLiteral("one\r\ntwo\n\n\n"),
         {QStringLiteral("one\ntwo"), 2, QStringLiteral("Showing the last 2 lines on screen."),
          false}},
        {QStringLiteral("a\r\rb  \n \t"),
         {QStringLiteral("a\n\nb  "), 2, QStringLiteral("Showing the last 2 lines on screen."),
          false}},
        {QStringLiteral("only"),
         {QStringLiteral("only"), 1, QStringLiteral("Showing the last 1 line on screen."), false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminalPreview::render(c.raw), c.expected)
            << c.raw.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(TerminalPreview, LongTextKeepsItsLastTwentyThousandCharacters) {
    // An "e" with its combining accent is two QChars but counts as one character. The text has
    // 20005 characters, so the five "x" go and "…" marks the cut.
    const QString text =
        QStringLiteral("x").repeated(5) + QStringLiteral("e\u0301").repeated(20000);
    const TerminalPreview::Rendered rendered = TerminalPreview::render(text);
    EXPECT_EQ(rendered.displayText,
              QStringLiteral("…\n") + QStringLiteral("e\u0301").repeated(20000));
    const QString fits = QStringLiteral("y").repeated(20000);
    EXPECT_EQ(TerminalPreview::render(fits).displayText, fits);
}
