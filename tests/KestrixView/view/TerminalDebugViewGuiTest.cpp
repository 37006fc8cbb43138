/*
 * Feeds and scrolls a terminal view and checks that the debug overlay's summary and its dump of
 * the line ring follow.
 */
#include "Kestrix/view/TerminalDebugView.h"
#include "Kestrix/view/TerminalView.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace kestrix {
namespace {

QString marks(const QString& row) {
    // A row starts with nine characters such as [000:000]; then come D on the display row and B on
    // the base row, or spaces.
    return row.mid(9, 2);
}

TEST(TerminalDebugViewTest, SummaryAndMarksFollowScrolling) {
    TerminalView view;
    view.resize(80, 25);
    view.changeScrollback(500);
    TerminalDebugView overlay(QRect(0, 0, 600, 400), view);
    EXPECT_EQ(view.debug(), &overlay);
    Buffer& buffer = view.getTerminal().buffer();
    std::vector<QString> rows = overlay.ringRows();
    ASSERT_EQ(static_cast<int>(rows.size()), buffer.lines().maxLength());
    EXPECT_TRUE(rows[0].startsWith("[000:000]DB"));
    EXPECT_EQ(marks(rows[1]), "  ");
    EXPECT_TRUE(rows.back().contains("<empty>"));

    for (int i = 0; i < 40; ++i) {
        view.feed(std::string_view("line\r\n"));
    }
    view.updateDisplay(false);
    // The first 24 of the 40 line feeds take the cursor to the last of 25 rows and the other 16
    // scroll, so yBase is 16.
    const int yBase = buffer.yBase();
    ASSERT_GT(yBase, 0);
    EXPECT_TRUE(overlay.summary().contains(QString("yBase: %1 ").arg(yBase)));
    rows = overlay.ringRows();
    EXPECT_EQ(marks(rows[static_cast<size_t>(yBase)]), "DB");
    EXPECT_EQ(marks(rows[0]), "  ");

    view.scrollUp(3);
    // The rows are a copy and are fetched again; the display row is now 16 - 3 = 13 while the base
    // stays at 16.
    rows = overlay.ringRows();
    EXPECT_EQ(marks(rows[static_cast<size_t>(yBase - 3)]), "D ");
    EXPECT_EQ(marks(rows[static_cast<size_t>(yBase)]), " B");
    EXPECT_TRUE(overlay.summary().contains(QString("yDisp: %1 ").arg(yBase - 3)));
    EXPECT_TRUE(overlay.summary().startsWith("x: 0 y: 24 "));
    EXPECT_TRUE(overlay.findChild<QLabel*>()->text().startsWith("x: "));
}

} // namespace
} // namespace kestrix
