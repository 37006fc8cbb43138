#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/TerminalView.h"
#include "OutboundRecorder.h"
#include "ViewFixture.h"

#include <QBackingStore>
#include <QClipboard>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <functional>

namespace kestrix {
namespace {

using Events = std::vector<std::string>;

bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

TEST(TerminalViewX11Test, RealKeyEventsReachTheHost) {
    testing::OutboundRecorder host;
    TerminalView view;
    view.setTerminalDelegate(&host);
    view.QWidget::resize(640, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QString window = QString::number(view.winId());
    ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.hasFocus(); }, 5000));
    host.clear();

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Left")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.events.empty(); }, 5000));
    EXPECT_EQ(host.events, Events{"\x1b[1;5D"});
    host.clear();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+x")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.events.size() >= 2; }, 5000));
    EXPECT_EQ(host.events, (Events{"\x1b", "x"}));
}

// A shown view on the pinned font that has the keyboard focus of the X server.
class FocusedViewX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        view = testing::shownView(30, 4);
        view->setTerminalDelegate(&host);
        window = QString::number(view->winId());
        ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, 5000));
        host.clear();
    }

    // Sends the keys, then "x", and gives back what reached the host before the "x".
    Events keysThenX(const QString& keys) {
        host.clear();
        EXPECT_TRUE(xdotool({QStringLiteral("key"), keys, QStringLiteral("x")}));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !host.events.empty() && host.events.back() == "x"; }, 5000));
        Events before = host.events;
        if (!before.empty()) {
            before.pop_back();
        }
        return before;
    }

    // The pointer position of a cell's centre, relative to the window.
    QStringList cellPoint(int col, int row) const {
        const auto cell = view->cellDimension();
        return {QString::number(static_cast<int>((col + 0.5) * cell.width)),
                QString::number(static_cast<int>((row + 0.5) * cell.height))};
    }

    testing::OutboundRecorder host;
    std::unique_ptr<TerminalView> view;
    QString window;
};

TEST_F(FocusedViewX11Test, CopyChordNeverReachesTheProgram) {
    view->feed(std::string_view("alpha beta gamma"));
    ASSERT_FALSE(view->selection().active());
    EXPECT_EQ(keysThenX(QStringLiteral("ctrl+shift+c")), Events{});

    // Output that arrives between selecting and copying clears the selection; the chord is
    // still the view's.
    view->selection().selectAll();
    view->feed(std::string_view("\r\nmore output"));
    ASSERT_FALSE(view->selection().active());
    EXPECT_EQ(keysThenX(QStringLiteral("ctrl+shift+c")), Events{});
    EXPECT_EQ(keysThenX(QStringLiteral("ctrl+c")), Events{"\x03"});
}

TEST_F(FocusedViewX11Test, DragSelectsFromThePressAndCopies) {
    view->feed(std::string_view("alpha beta gamma"));
    // Down on "b" of beta, the first motion already past its last letter.
    const QStringList press = cellPoint(6, 0);
    const QStringList release = cellPoint(10, 0);
    ASSERT_TRUE(xdotool(
        QStringList{QStringLiteral("mousemove"), QStringLiteral("--window"), window} + press +
        QStringList{QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                    QStringLiteral("--window"), window} +
        release + QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->selection().active() && view->selection().end.col == 10; }, 5000));
    EXPECT_EQ(view->selection().getSelectedText(), "beta");

    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(keysThenX(QStringLiteral("ctrl+shift+c")), Events{});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("beta"));
}

// The rectangles of the paints a widget takes.
class PaintedRects : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            rects += static_cast<QPaintEvent*>(event)->region().rectCount();
        }
        return false;
    }
    int rects = 0;
};

// The requests a paint sends to the X server beyond its shared-memory puts, one a rectangle; the
// turn before it runs what a paint before left to do.
int requestsBesidesPuts(QWidget& view, const std::function<void()>& paint) {
    xcb_connection_t* const connection =
        qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    PaintedRects painted;
    view.installEventFilter(&painted);
    QTest::qWait(20);
    const unsigned before = xcb_no_operation(connection).sequence;
    paint();
    const unsigned after = xcb_no_operation(connection).sequence;
    view.removeEventFilter(&painted);
    EXPECT_GT(painted.rects, 0);
    return static_cast<int>(after - before) - painted.rects;
}

// The shared-memory store makes a round trip to the server before it paints where its last
// flush may still be read. An echo repaints the cells of the one before and the caret's, which
// a blinking caret flushes ten times a second: that trip is made on a later turn, not in the
// echo's paint.
TEST(TerminalViewX11Test, AnEchoPaintsWithoutARoundTripToTheServer) {
    auto view = testing::shownView(30, 4);
    view->feed(std::string_view("$ "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->pendingDisplay(); }, 5000));
    // Nothing flushed and not yet settled: a corner far from the caret paints as plainly as any.
    QTest::qWait(20);
    view->backingStore()->beginPaint(view->rect());
    view->backingStore()->endPaint();
    const QRect corner(view->width() - 2, view->height() - 2, 1, 1);
    const int plain = std::min(requestsBesidesPuts(*view, [&] { view->repaint(corner); }),
                               requestsBesidesPuts(*view, [&] { view->repaint(corner); }));
    const auto echo = [&](std::string_view key) {
        return requestsBesidesPuts(*view, [&] {
            view->send(key);
            view->feed(key);
        });
    };
    EXPECT_EQ(echo("a"), plain);
    EXPECT_EQ(echo("b"), plain);
    view->caretView().update();
    QCoreApplication::processEvents();
    EXPECT_EQ(echo("c"), plain);
}

TEST(TerminalViewX11Test, CopyInOneProcessPastesInAnother) {
    // Another process owns the X11 clipboard, so the paste below really crosses the server.
    QProcess owner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("KESTRIX_SYNC_DEBUG"));
    owner.setProcessEnvironment(environment);
    owner.start(QStringLiteral(KESTRIX_VIEW_PROBE), {QStringLiteral("round trip")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.canReadLine(); }, 10000));
    EXPECT_EQ(owner.readLine().trimmed(), "copied");

    testing::OutboundRecorder host;
    TerminalView view;
    view.setTerminalDelegate(&host);
    view.paste();
    EXPECT_EQ(host.events, Events{"round trip"});
    owner.kill();
    owner.waitForFinished(5000);
}

} // namespace
} // namespace kestrix
