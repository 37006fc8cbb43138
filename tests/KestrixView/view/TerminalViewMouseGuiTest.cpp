/*
 * Sends mouse and wheel events to a TerminalView and checks whether each one selects text, scrolls
 * the buffer or is reported to the application. The mouse mode that was fed beforehand decides
 * between these, with Shift giving a click back to selection while reporting is on. Reports use
 * the old encoding, where button, column and row are each one byte offset by 32. Event times come
 * from a counter in the fixture, so click runs don't depend on how fast the test executes.
 */
#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/TerminalView.h"
#include "OutboundRecorder.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using Events = std::vector<std::string>;

class TerminalViewMouseTest : public ::testing::Test {
protected:
    TerminalViewMouseTest() {
        view.setTerminalDelegate(&host);
        view.resize(80, 24);
        view.feed(std::string_view("alpha beta(gamma delta) omega\r\nsecond row"));
        host.clear();
    }

    QPointF cell(int col, int row) const {
        const auto size = view.cellDimension();
        return {(col + 0.5) * size.width, (row + 0.5) * size.height};
    }

    void mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = {},
               Qt::MouseButtons buttons = Qt::LeftButton) {
        QMouseEvent event(type, at, at, at, Qt::LeftButton, buttons, modifiers);
        event.setTimestamp(timestamp_);
        QCoreApplication::sendEvent(&view, &event);
    }
    // Presses and releases; clicks closer than the double-click interval form one run.
    void click(QPointF at, Qt::KeyboardModifiers modifiers = {}, uint64_t after = 1000) {
        timestamp_ += after;
        mouse(QEvent::MouseButtonPress, at, modifiers);
        mouse(QEvent::MouseButtonRelease, at, modifiers, {});
    }
    // Angles are in eighths of a degree, so 120 is one notch of a common wheel. Positive values
    // turn it away from the user.
    void wheel(int angleY) {
        const QPointF at = cell(2, 2);
        QWheelEvent event(at, at, QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &event);
    }

    testing::OutboundRecorder host;
    TerminalView view;
    uint64_t timestamp_ = 0;
};

TEST_F(TerminalViewMouseTest, Vt200ClickReportsPressAndReleaseShiftClickSelects) {
    view.feed(std::string_view("\x1b[?1000h"));
    host.clear();
    click(cell(2, 1));
    // Button 0 at column 3, row 2 (1-based, offset by 32), then the release (code 3).
    EXPECT_EQ(host.events, (Events{"\x1b[M #\"", "\x1b[M##\""}));
    EXPECT_FALSE(view.selection().active());

    // Sets up a selection for Shift+click to extend: its end moves from column 3 to 8.
    view.selection().setSelection({0, 0}, {3, 0});
    host.clear();
    click(cell(8, 0), Qt::ShiftModifier);
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(view.selection().end, (Position{8, 0}));
}

TEST_F(TerminalViewMouseTest, X10ClickReportsOnlyThePressAndDragDoesNothing) {
    view.feed(std::string_view("\x1b[?9h"));
    host.clear();
    // Control is held but left out of the report: the button byte is a plain space (32 + 0), and
    // "!" is column or row 1 (32 + 1).
    click(cell(0, 0), Qt::ControlModifier);
    EXPECT_EQ(host.events, Events{"\x1b[M !!"});
    host.clear();
    mouse(QEvent::MouseMove, cell(4, 0));
    EXPECT_TRUE(host.events.empty());
    EXPECT_FALSE(view.selection().active());
}

TEST_F(TerminalViewMouseTest, MotionReportsByMode) {
    view.feed(std::string_view("\x1b[?1002h"));
    host.clear();
    mouse(QEvent::MouseMove, cell(1, 0), {}, Qt::NoButton);
    EXPECT_TRUE(host.events.empty());
    mouse(QEvent::MouseMove, cell(1, 0));
    // "@" is 64: the offset 32, plus 32 for motion, plus 0 for the left button. Without a button
    // the code is 3, which makes the "C" (67) expected below.
    EXPECT_EQ(host.events, Events{"\x1b[M@\"!"});
    view.feed(std::string_view("\x1b[?1003h"));
    host.clear();
    mouse(QEvent::MouseMove, cell(1, 0), {}, Qt::NoButton);
    EXPECT_EQ(host.events, Events{"\x1b[MC\"!"});
}

TEST_F(TerminalViewMouseTest, ClickCountsSelectWordRowOrClear) {
    // Column 12 is the first "a" of "gamma". The parenthesis before it bounds the word, so "beta"
    // isn't taken along. A third quick click takes the row, and a later single one clears.
    click(cell(12, 0));
    click(cell(12, 0), {}, 50);
    EXPECT_EQ(view.selection().getSelectedText(), "gamma");
    click(cell(12, 0), {}, 50);
    EXPECT_EQ(view.selection().getSelectedText(), "alpha beta(gamma delta) omega");
    click(cell(12, 0));
    EXPECT_FALSE(view.selection().active());
}

TEST_F(TerminalViewMouseTest, DragSelectsFromThePress) {
    mouse(QEvent::MouseButtonPress, cell(0, 1));
    mouse(QEvent::MouseMove, cell(3, 1));
    // The selection starts at the pressed cell, not where the first move arrived. The drag flag
    // ends with the release, but the selection stays.
    mouse(QEvent::MouseMove, cell(5, 1));
    EXPECT_TRUE(view.didSelectionDrag);
    EXPECT_EQ(view.selection().start, (Position{0, 1}));
    EXPECT_EQ(view.selection().end, (Position{5, 1}));
    mouse(QEvent::MouseButtonRelease, cell(5, 1), {}, {});
    EXPECT_FALSE(view.didSelectionDrag);
    EXPECT_TRUE(view.selection().active());
}

TEST_F(TerminalViewMouseTest, WheelOnTheAlternateScreenSendsCursorKeys) {
    view.feed(std::string_view("\x1b[?1049h"));
    host.clear();
    // Seven notches send ten keys, so the count isn't simply one per notch. Every key is an event
    // of its own.
    wheel(7 * 120);
    EXPECT_EQ(host.events, Events(10, "\x1b[A"));
    view.feed(std::string_view("\x1b[?1h"));
    host.clear();
    wheel(-120);
    EXPECT_EQ(host.events, Events(1, "\x1bOB"));
}

TEST_F(TerminalViewMouseTest, WheelScrollsTheNormalBufferAndReportsWhenTracked) {
    for (int i = 0; i < 100; ++i) {
        view.feed(std::string_view("\r\nline"));
    }
    const int bottom = view.terminal().buffer().yDisp();
    // 48 is less than half a notch and still scrolls one row.
    wheel(48);
    EXPECT_EQ(view.terminal().buffer().yDisp(), bottom - 1);
    // Twelve notches move 24 rows, which is the height of the screen.
    wheel(12 * 120);
    EXPECT_EQ(view.terminal().buffer().yDisp(), bottom - 1 - 24);
    EXPECT_TRUE(host.events.empty());

    view.feed(std::string_view("\x1b[?1000h"));
    host.clear();
    wheel(3 * 120);
    // With tracking on, each notch is one report and the buffer stays put. "`" is 96, the offset
    // 32 plus 64 for wheel up, and "#" is column or row 3.
    EXPECT_EQ(host.events, Events(3, "\x1b[M`##"));
}

} // namespace
} // namespace kestrix
