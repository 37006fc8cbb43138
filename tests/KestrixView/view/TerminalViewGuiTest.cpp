/*
 * Drives TerminalView widgets with fed byte strings and checks what comes out: engine state,
 * delegate events, redraw trace lines, caret state and accessibility announcements. On the usual
 * path feed() parses the bytes and queues a redraw, the event loop or a direct
 * updateDisplay(false) carries it out, and the test then reads the view, the recording delegate or
 * the lines caught by the engine's logSink. The trace depends on an environment variable set
 * during static initialisation, before a test body runs. The accessibility test starts this same
 * binary again as a child and does its checks there.
 */
#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/CaretView.h"
#include "Kestrix/view/TerminalView.h"

#include "RecordingViewDelegate.h"
#include "ViewFixture.h"

#include "support/PaintCount.h"

#include <QAccessible>
#include <QApplication>
#include <QProcess>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrix {
namespace {

// The redraw trace is read once per process: switch it on before anything asks.
const bool syncTraceOn = [] { return setenv("KESTRIX_SYNC_DEBUG", "1", 1) == 0; }();

using testing::pinnedFont;
using testing::RecordingViewDelegate;

// Shows the view and waits until it has nothing left to paint.
void showSettled(TerminalView& view) {
    // The qualified call picks QWidget's resize in pixels; the view's own resize, used in the
    // accessibility test, takes columns and rows.
    view.QWidget::resize(400, 200);
    view.show();
    // An ASSERT returns from this helper alone: a timeout is recorded as a failure, but the
    // calling test carries on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.pendingDisplay(); }, 1000));
}

TEST(TerminalViewTest, DefaultsAfterConstruction) {
    TerminalView view;
    EXPECT_EQ(view.getTerminal().cols(), 80);
    EXPECT_EQ(view.getTerminal().rows(), 25);
    EXPECT_EQ(view.nativeBackgroundColor(), QColor(0, 0, 0));
    // The grey is compared at 16 bits a channel because 8 bits cannot hold it: an 8-bit 0x8A
    // widens to 0x8A8A, not 0x8A3D.
    const QColor grey = QColor::fromRgba64(0x8A3D, 0x8A3D, 0x8A3D);
    EXPECT_EQ(view.nativeForegroundColor().rgba64(), grey.rgba64());
    EXPECT_EQ(view.linkHighlightMode(), LinkHighlightMode::hoverWithModifier);
    EXPECT_EQ(view.linkReporting, LinkReporting::implicit);
    EXPECT_TRUE(view.optionAsMetaKey);
    EXPECT_TRUE(view.allowMouseReporting);
    EXPECT_FALSE(view.preserveSelectionDuringStreaming);
    EXPECT_FALSE(view.isUsingGpuRenderer());
    EXPECT_TRUE(view.useBrightColors());
    EXPECT_TRUE(view.customBlockGlyphs());
    EXPECT_FALSE(view.antiAliasCustomBlockGlyphs());
    EXPECT_TRUE(view.fontSmoothing());
    EXPECT_EQ(view.lineSpacing(), 1.0);
    EXPECT_EQ(view.scrollerStyle(), ScrollerStyle::overlay);
    EXPECT_FALSE(view.scroller().isEnabled());
    EXPECT_FALSE(view.hasFocus());
    EXPECT_EQ(view.terminalDelegate(), nullptr);
    EXPECT_GT(view.cellDimension().width, 0);
}

TEST(TerminalViewTest, FontBuildsItsSetAndSizedFrameGivesColumns) {
    TerminalView view(pinnedFont());
    EXPECT_EQ(view.font().family(), "DejaVu Sans Mono");
    EXPECT_TRUE(view.fontSet().bold.bold());
    EXPECT_TRUE(view.fontSet().boldItalic.italic());
    // DejaVu Sans Mono at 13 px: "W" advances 7.8 px, lines are 15.1 px high.
    EXPECT_EQ(view.cellDimension().width, 8);
    // Cell sizes round up to whole pixels, 7.8 to 8 and 15.1 to 16; rounding to the nearest would
    // give 15 here.
    EXPECT_EQ(view.cellDimension().height, 16);
    view.QWidget::resize(800, 400);
    view.show();
    const int scroller = view.scrollerWidth();
    // The scroller's width comes off before the columns are counted, and a partial column is
    // dropped: a scroller of 10 px would leave 790 / 8 = 98 columns. Rows use the full height, 400
    // / 16 = 25.
    EXPECT_EQ(view.getTerminal().cols(), (800 - scroller) / 8);
    EXPECT_EQ(view.getTerminal().rows(), 25);
}

TEST(TerminalViewTest, NativeForegroundWriteReachesEngineOnce) {
    TerminalView view;
    view.setNativeForegroundColor(QColor(255, 0, 0));
    // The engine keeps 16 bits a channel, so 255 must widen to the full 65535 (255 × 257), not to
    // 255 × 256 = 65280.
    EXPECT_EQ(view.getTerminal().foregroundColor(), (Color{65535, 0, 0}));
    EXPECT_EQ(view.nativeForegroundColor(), QColor(255, 0, 0));
}

TEST(TerminalViewTest, RepliesAndInputCarryTheFeedGeneration) {
    TerminalView view;
    RecordingViewDelegate host;
    view.setTerminalDelegate(&host);
    // ESC[5n asks for the terminal's status. The engine answers ESC[0n while still inside feed(),
    // so the event is there as soon as the call returns.
    view.feed(std::string_view("\x1b[5n"), 7);
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].generation, 7u);
    ASSERT_EQ(host.events[0].segments.size(), 1u);
    EXPECT_EQ(host.events[0].segments[0].origin, TerminalOutboundOrigin::emulatorGeneratedReply);
    EXPECT_EQ(std::string(host.events[0].segments[0].bytes.begin(),
                          host.events[0].segments[0].bytes.end()),
              "\x1b[0n");
    // send() is given no generation; the event takes the one of the last feed, 7.
    view.send(std::string_view("a"));
    // Empty input is passed on as an event of its own, with one segment that holds no bytes, which
    // makes three events in all.
    view.send(std::string_view(""));
    ASSERT_EQ(host.events.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(host.events[i].generation, 7u);
        ASSERT_EQ(host.events[i].segments.size(), 1u);
        EXPECT_EQ(host.events[i].segments[0].origin, TerminalOutboundOrigin::userInput);
    }
    EXPECT_TRUE(host.events[2].segments[0].bytes.empty());
}

TEST(TerminalViewTest, NewGenerationDropsHalfReceivedSequence) {
    TerminalView view;
    view.feed(std::string_view("\x1b["), 1);
    // Within one generation the parser keeps its state between feeds: the two halves join to
    // ESC[31m, which prints nothing, and X alone moves the cursor to column 1.
    view.feed(std::string_view("31mX"), 1);
    EXPECT_EQ(view.getTerminal().buffer().x(), 1);
    view.feed(std::string_view("\x1b["), 1);
    view.setOutboundGeneration(1); // the same value disturbs nothing
    view.feed(std::string_view("2C"), 2);
    // A new stream starts from the ground state: "2C" is printed, not a cursor move.
    EXPECT_EQ(view.getTerminal().buffer().x(), 3);
}

TEST(TerminalViewTest, DefaultOutboundSendsEachSegmentInOrder) {
    // Puts the interface's own handling of an outbound event back in place of the recorder's,
    // while the recorder still collects the bytes of each segment in sent. The using-declaration
    // is needed because declaring one send hides the inherited overloads of that name.
    struct BytesOnly : RecordingViewDelegate {
        using TerminalViewDelegate::send;
        void send(TerminalView& source, const TerminalOutboundEvent& outbound) override {
            // The qualified name makes a non-virtual call to the base implementation; an
            // unqualified send(source, outbound) would call this override again without end.
            TerminalViewDelegate::send(source, outbound);
        }
    };
    TerminalView view;
    BytesOnly host;
    TerminalOutboundEvent event{3,
                                {{TerminalOutboundOrigin::userInput, {'a'}},
                                 {TerminalOutboundOrigin::emulatorGeneratedReply, {'b', 'c'}}}};
    host.send(view, event);
    // Two segments give two separate sends, not one joined run of three bytes. The generation and
    // the origins do not appear in what the byte overload receives.
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[0], std::vector<uint8_t>{'a'});
    EXPECT_EQ(host.sent[1], (std::vector<uint8_t>{'b', 'c'}));
}

TEST(TerminalViewTest, DeletedDelegateIsNotCalled) {
    TerminalView view;
    {
        // The inner block ends the delegate's life while the view lives on. Nothing unsets it by
        // hand, so the null pointer below comes from the delegate's destruction alone.
        RecordingViewDelegate host;
        view.setTerminalDelegate(&host);
    }
    EXPECT_EQ(view.terminalDelegate(), nullptr);
    // Both outbound routes are tried without a delegate: user input here, and an emulator reply on
    // the next line.
    view.send(std::string_view("x"));
    view.feed(std::string_view("\x1b[5n"));
}

TEST(TerminalViewTest, FeedingClearsSelectionUnlessPreserved) {
    struct Case {
        bool allowMouseReporting;
        bool preserve;
        bool survives;
    };
    // In these cases the selection is lost where mouse reporting is allowed and preservation is
    // off. Turning reporting off is enough to keep it, even with preserve false.
    for (const Case c :
         {Case{true, false, false}, Case{true, true, true}, Case{false, false, true}}) {
        TerminalView view;
        view.allowMouseReporting = c.allowMouseReporting;
        view.preserveSelectionDuringStreaming = c.preserve;
        view.feed(std::string_view("hello"));
        // Positions are given as column, then row: this selects from column 0 to column 3 of the
        // first row.
        view.selection().setSelection({0, 0}, {3, 0});
        ASSERT_TRUE(view.selectionActive());
        view.feed(std::string_view(" world\r\n"));
        EXPECT_EQ(view.selectionActive(), c.survives) << c.allowMouseReporting << " " << c.preserve;
    }
}

TEST(TerminalViewTest, TwoFeedsWithinOneFrameTraceOnceAndPaintOnce) {
    TerminalView view(pinnedFont());
    view.QWidget::resize(400, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Lets the paints caused by showing the window finish, so that the lines caught below belong
    // to the two feeds.
    QTest::qWait(50);
    std::vector<std::string> lines;
    view.getTerminal().logSink = [&](std::string_view line) { lines.emplace_back(line); };
    view.feed(std::string_view("a"));
    view.feed(std::string_view("b"));
    EXPECT_TRUE(view.pendingDisplay());
    // The first feed starts the frame timer; the second finds that frame pending and adds no
    // other. The whole list is compared, so an extra trace line fails the test too.
    const std::vector<std::string> expected = {
        "[Kestrix sync] feedFinish sync=false", "[Kestrix sync] queue-scheduled (+16.67ms)",
        "[Kestrix sync] feedFinish sync=false", "[Kestrix sync] queue-noop (already pending)"};
    EXPECT_EQ(lines, expected);
    lines.clear();
    // qWaitFor runs the event loop while it polls, which is what lets the frame timer fire.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.pendingDisplay(); }, 1000));
    const auto paints = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        // rfind with position 0 can match at the start alone, so this is a prefix test. It does
        // not count the "paint-norange" lines.
        return l.rfind("[Kestrix sync] paint rows=", 0) == 0;
    });
    EXPECT_EQ(paints, 1);
}

// Output that follows a keystroke is drawn on the next turn of the event loop, even when a frame
// was already scheduled for earlier output: it never waits for the frame timer, and the paint
// itself comes within that turn, not from an update request posted for a later one. An echo of a
// few bytes is drawn before its feed returns. The row's repaint leaves the scroller beside it
// alone.
TEST(TerminalViewTest, AnEchoOfAKeystrokeIsPaintedAtOnce) {
    TerminalView view(pinnedFont());
    showSettled(view);
    ASSERT_TRUE(view.scroller().isVisible());
    // The view and its scroller have a counter each, so a paint that spills over to the scroller
    // shows up apart from the view's own.
    pelicarte::testing::PaintCount paints;
    pelicarte::testing::PaintCount scrollerPaints;
    view.installEventFilter(&paints);
    view.scroller().installEventFilter(&scrollerPaints);
    std::vector<std::string> lines;
    view.getTerminal().logSink = [&](std::string_view line) { lines.emplace_back(line); };
    const auto logged = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // No keystroke came before this output, so it takes the ordinary frame timer. That leaves a
    // frame pending which the echo below has to overtake.
    view.feed(std::string_view("busy "));
    view.send(std::string_view("x"));
    // One byte over the limit for painting inside feed(), so this echo is queued for the next
    // turn; the single byte fed later is under it.
    const std::string redraw(TerminalView::echoPaintedAtOnceBytes + 1, 'r');
    view.feed(std::string_view(redraw));
    EXPECT_TRUE(logged("[Kestrix sync] queue-scheduled (now, echo of input)"));
    EXPECT_EQ(paints.paints, 0);
    // Delivers the queued calls of this view and nothing else: no timers and no UpdateRequest
    // events. A paint that relied on either would leave the count at 0.
    QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
    EXPECT_EQ(paints.paints, 1);
    EXPECT_FALSE(view.pendingDisplay());
    // No new send() is needed: this output still counts as an echo of the keystroke above.
    view.feed(std::string_view("x"));
    EXPECT_TRUE(logged("[Kestrix sync] queue-painted (now, small echo of input)"));
    EXPECT_EQ(paints.paints, 2);
    EXPECT_EQ(scrollerPaints.paints, 0);
    EXPECT_FALSE(view.pendingDisplay());
    // Runs what is still queued before the lines are cleared, so the check below sees just what
    // the older frame timer does.
    QCoreApplication::processEvents();
    lines.clear();
    // The frame scheduled before them finds its work done.
    QTest::qWait(50);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.rfind("[Kestrix sync] paint", 0) == 0; }),
        0);
}

// The first output of a new generation (a new attach) is drawn on the next turn, and so is what
// follows it within the echo window: the live screen after the history painted first. Later
// output of that generation waits for the frame timer again.
TEST(TerminalViewTest, TheFirstScreenOfAGenerationIsPaintedOnTheNextTurn) {
    TerminalView view(pinnedFont());
    showSettled(view);
    std::vector<std::string> lines;
    view.getTerminal().logSink = [&](std::string_view line) { lines.emplace_back(line); };
    // Gives the text after the prefix on the first matching line, or an empty string if nothing
    // was scheduled. As the earliest line wins, lines must be cleared before each new question.
    const auto scheduled = [&] {
        const std::string prefix = "[Kestrix sync] queue-scheduled ";
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind(prefix, 0) == 0;
        });
        return line == lines.end() ? std::string() : line->substr(prefix.size());
    };
    view.feed(std::string_view("history"), 7);
    // Arrives while the first paint is pending, so both feeds are drawn by the same turn.
    view.feed(std::string_view(" more"), 7);
    EXPECT_EQ(scheduled(), "(now, first screen of a generation)");
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.pendingDisplay());
    lines.clear();
    view.feed(std::string_view(" live"), 7);
    EXPECT_EQ(scheduled(), "(now, first screen of a generation)");
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.pendingDisplay());
    // Waits out the echo window with 50 ms to spare. The next feed still carries generation 7, so
    // time alone sends it back to the frame timer.
    QTest::qWait(int(TerminalView::echoWindow.count()) + 50);
    lines.clear();
    view.feed(std::string_view(" later"), 7);
    EXPECT_EQ(scheduled(), "(+16.67ms)");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.pendingDisplay(); }, 1000));
}

TEST(TerminalViewTest, SynchronizedOutputHoldsThePaintUntilItEnds) {
    TerminalView view;
    // A paint left over from construction would keep pendingDisplay() true and spoil the check
    // after the first feed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.pendingDisplay(); }, 1000));
    std::vector<std::string> lines;
    view.getTerminal().logSink = [&](std::string_view line) { lines.emplace_back(line); };
    // ESC[?2026h opens a synchronized update, and the text in the same feed already falls under
    // it: no paint is queued.
    view.feed(std::string_view("\x1b[?2026h"
                               "abc"));
    EXPECT_FALSE(view.pendingDisplay());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[Kestrix sync] queue-blocked sync=true"),
              lines.end());
    view.feed(std::string_view("\x1b[?2026l"));
    // Closing the update queues the paint that was held back; it is not drawn inside this feed().
    EXPECT_TRUE(view.pendingDisplay());
    lines.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.pendingDisplay(); }, 1000));
    // Rows 0-24 are the full default screen of 25 rows, though the text touched just the first
    // one.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[Kestrix sync] paint rows=0-24"), lines.end());
}

TEST(TerminalViewTest, MissingEndOfSynchronizedOutputIsReleasedAfterASecond) {
    TerminalView view;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.pendingDisplay(); }, 1000));
    std::vector<std::string> lines;
    view.getTerminal().logSink = [&](std::string_view line) { lines.emplace_back(line); };
    view.feed(std::string_view("\x1b[?2026hxyz"));
    // The flag is still up after feed() returns, so the later release comes from time passing and
    // not from the end of the input.
    EXPECT_TRUE(view.getTerminal().synchronizedOutputActive);
    // The release repaints the whole screen.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The wait looks for the trace line because pendingDisplay() is false while output is
            // held back, so waiting for that would end at once.
            return std::find(lines.begin(), lines.end(), "[Kestrix sync] paint rows=0-24") !=
                   lines.end();
        },
        3000));
    EXPECT_FALSE(view.getTerminal().synchronizedOutputActive);
}

} // namespace
} // namespace kestrix

namespace kestrix {
namespace {

using testing::pinnedFont;

// The blink fades out over 0.7 s, slowly at first, and back the same way, in a few steps.
TEST(CaretViewTest, TheBlinkFadesOutAndInInAFewEasedSteps) {
    constexpr int steps = CaretView::fadeStepsPerPhase;
    // Steps run from 0 to 2 × steps: down to 0.0 at the middle, then up to 1.0 again. The ends are
    // compared exactly, so they must not be off by rounding.
    EXPECT_EQ(CaretView::fadeOpacity(0), 1.0);
    EXPECT_EQ(CaretView::fadeOpacity(steps), 0.0);
    EXPECT_EQ(CaretView::fadeOpacity(2 * steps), 1.0);
    // With a phase of 700 ms, this bound and the next allow 7 to 14 steps: 700 / 7 = 100 and 700 /
    // 14 = 50.
    EXPECT_LE(CaretView::blinkDurationMs / steps, 100) << "a step a tenth of a second or less";
    EXPECT_GE(CaretView::blinkDurationMs / steps, 50) << "not at the display's rate";
    for (int step = 1; step <= steps; ++step) {
        EXPECT_LT(CaretView::fadeOpacity(step), CaretView::fadeOpacity(step - 1)) << step;
        // The way back mirrors the way out around the middle: one step after it equals one step
        // before it, exactly.
        EXPECT_EQ(CaretView::fadeOpacity(steps + step), CaretView::fadeOpacity(steps - step))
            << step;
    }
    // Ease-in: the first step takes less away than an even fade would, the last one more.
    EXPECT_GT(CaretView::fadeOpacity(1), 1.0 - 1.0 / steps);
    // The opacity at the last step is 0, so this asks that the step before it still shows more
    // than an even fade would leave.
    EXPECT_GT(CaretView::fadeOpacity(steps - 1) - CaretView::fadeOpacity(steps), 1.0 / steps);
}

// The blink animates only a caret on screen.
TEST(CaretViewTest, BlinkFollowsTheCursorStyleWhileOnScreen) {
    const auto shown = shownView();
    TerminalView& view = *shown;
    // ESC[3 q selects a blinking underline; 4 below is the steady underline and 6 the steady bar.
    view.feed(std::string_view("\x1b[3 q"));
    // Brings the caret up to date right away, so the checks need not wait for a queued frame.
    view.updateDisplay(false);
    ASSERT_TRUE(view.caretView().isVisible());
    EXPECT_TRUE(view.caretView().isBlinking());
    // It fades, goes, then comes back.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view.caretView().opacity() > 0.0 && view.caretView().opacity() < 1.0; },
        5000));
    // An exact comparison works here: the fade lands on 0.0 and 1.0 themselves and stays on each
    // value for a whole step, long enough for the polling to see it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.caretView().opacity() == 0.0; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.caretView().opacity() == 1.0; }, 5000));
    view.hide();
    EXPECT_FALSE(view.caretView().isBlinking());
    // Stopping the blink also puts the opacity back to full, wherever the fade was, so a steady
    // caret is never left half faded.
    EXPECT_EQ(view.caretView().opacity(), 1.0);
    view.show();
    EXPECT_TRUE(view.caretView().isBlinking());
    // ESC[?25l hides the cursor and ESC[?25h shows it again. The blink must stop and resume with
    // it although the window stays on screen.
    view.feed(std::string_view("\x1b[?25l"));
    view.updateDisplay(false);
    EXPECT_FALSE(view.caretView().isBlinking());
    view.feed(std::string_view("\x1b[?25h"));
    view.updateDisplay(false);
    EXPECT_TRUE(view.caretView().isBlinking());
    // The style reaches the caret during feed() itself; no updateDisplay() is needed before the
    // checks.
    view.feed(std::string_view("\x1b[4 q"));
    EXPECT_FALSE(view.caretView().isBlinking());
    EXPECT_EQ(view.caretView().opacity(), 1.0);
    view.feed(std::string_view("\x1b[6 q"));
    EXPECT_EQ(view.caretView().style(), CursorStyle::steadyBar);
    EXPECT_FALSE(view.caretView().isBlinking());
    // A reset of the cursor colour brings the default back.
    view.setCaretColor(Qt::red);
    view.feed(std::string_view("\x1b]12;#00ff00\x07"));
    // OSC 12 replaces the red set through setCaretColor().
    EXPECT_EQ(view.caretColor(), QColor(0, 255, 0));
    view.feed(std::string_view("\x1b]112\x07"));
    // OSC 112 goes back to the caret's default colour, not to the red that was set before the
    // sequence.
    EXPECT_EQ(view.caretColor(), view.caretView().defaultCaretColor);
}

TEST(CaretViewTest, CaretLeavesWhenTheCursorRowIsScrolledAway) {
    TerminalView view(pinnedFont());
    view.getTerminal().logSink = [](std::string_view) {};
    // 160 px at 16 px a row gives 10 rows, so the 31 lines written below leave 21 of them in the
    // scrollback.
    view.QWidget::resize(400, 160);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    std::string text;
    for (int i = 0; i < 30; ++i) {
        text += "row\r\n";
    }
    view.feed(text + "abc");
    view.updateDisplay(false);
    EXPECT_TRUE(view.caretView().isVisible());
    // The cursor stands after "abc" in the last row: x = 3 × 8 = 24 and, with 10 rows, y = 16 × 9
    // = 144.
    EXPECT_EQ(view.caretFrame().topLeft(), QPoint(24, 16 * (view.getTerminal().rows() - 1)));
    view.scrollTo(0, false);
    EXPECT_FALSE(view.caretView().isVisible());
    // yBase is the first line of the live screen, so scrolling there brings the cursor's row back
    // into view.
    view.scrollTo(view.getTerminal().buffer().yBase(), false);
    EXPECT_TRUE(view.caretView().isVisible());
    view.feed(std::string_view("\x1b[?25l"));
    view.updateDisplay(false);
    EXPECT_FALSE(view.caretView().isVisible());
}

} // namespace
} // namespace kestrix

namespace kestrix {
namespace {

TEST(TerminalViewDisplayTest, RangeReportsOnlyWhenAskedFor) {
    TerminalView view;
    RecordingViewDelegate host;
    view.setTerminalDelegate(&host);
    std::vector<std::string> lines;
    view.getTerminal().logSink = [&](std::string_view line) { lines.emplace_back(line); };
    // Cursor positions in the sequence count from 1 and reported rows from 0: row 3 is index 2,
    // and row 5 below is index 4.
    view.feed(std::string_view("\x1b[3;1Hx"));
    view.updateDisplay(false);
    EXPECT_TRUE(host.ranges.empty()) << "off by default";
    view.notifyUpdateChanges = true;
    view.feed(std::string_view("\x1b[5;1Hy"));
    view.updateDisplay(false);
    // A second update with no output in between still makes a report, so two ranges are expected.
    view.updateDisplay(false);
    ASSERT_EQ(host.ranges.size(), 2u);
    EXPECT_EQ(host.ranges[0].second, 4);
    // Nothing marked: the cursor row is reported.
    EXPECT_EQ(host.ranges[1], (std::pair{4, 4}));
    EXPECT_EQ(lines.back(), "[Kestrix sync] paint-norange (cursor-only)");
}

} // namespace
} // namespace kestrix

namespace kestrix {
namespace {

// What assistive tools are told, kept by an update handler in place of the platform bridge.
struct Announcement {
    QAccessible::Event type;
    QObject* object = nullptr;
    int position = 0;
    QString removed;
    // For a selection event this holds the end offset as decimal text, and position holds the
    // start.
    QString inserted;
};
// The update handler is a plain function pointer and cannot capture anything, so the list it
// shares with the test is reached through this function.
std::vector<Announcement>& announcements() {
    static std::vector<Announcement> seen;
    return seen;
}

// Copies what the test needs out of the event, whose class is known from its type. Events of other
// types are kept with their type and object alone.
void keepAnnouncement(QAccessibleEvent* event) {
    Announcement seen{event->type(), event->object(), 0, {}, {}};
    if (event->type() == QAccessible::TextUpdated) {
        const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
        seen.position = update->changePosition();
        seen.removed = update->textRemoved();
        seen.inserted = update->textInserted();
    } else if (event->type() == QAccessible::TextSelectionChanged) {
        const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
        seen.position = selection->selectionStart();
        seen.inserted = QString::number(selection->selectionEnd());
    }
    announcements().push_back(seen);
}

// Qt passes accessibility events on only while an assistive tool listens: the test runs in a child
// of this binary on a private session bus whose accessibility bus has Qt's bridge switched on.
TEST(TerminalViewAccessibilityTest, ScreenAndSelectionChangesAreAnnounced) {
    // The variable tells the two runs apart: the child has it set and goes on to the real checks,
    // so it starts no child of its own.
    if (!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")) {
        QProcess child;
        QProcessEnvironment env = testing::unshardedEnvironment();
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        // Removes the address of the surrounding session bus; dbus-run-session provides the child
        // with a new one.
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("dbus-run-session"),
                    {QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                     QStringLiteral("--gtest_filter=TerminalViewAccessibilityTest.*")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.right(4000).toStdString();
        // An exit code of 0 is not enough, because a filter that matches no test also gives it.
        // The output must show that one test passed.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.right(2000).toStdString();
        return;
    }
    // Starting the accessibility bus is what an assistive tool does first; Qt's bridge follows.
    QProcess::execute(QStringLiteral("dbus-send"),
                      {QStringLiteral("--session"), QStringLiteral("--dest=org.a11y.Bus"),
                       QStringLiteral("--print-reply"), QStringLiteral("/org/a11y/bus"),
                       QStringLiteral("org.a11y.Bus.GetAddress")});
    // The bridge comes up some time after the call above, and updates reach the handler once
    // accessibility is active.
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000));
    TerminalView view;
    view.resize(20, 5);
    announcements().clear();
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(keepAnnouncement);
    // Searches from the newest event back, so the last of its type wins; if there is none, the
    // ASSERT on the result fails.
    const auto lastOf = [](QAccessible::Event type) -> std::optional<Announcement> {
        for (auto it = announcements().rbegin(); it != announcements().rend(); ++it) {
            if (it->type == type) {
                return *it;
            }
        }
        return std::nullopt;
    };
    const auto painted = [&](std::string_view bytes) {
        announcements().clear();
        view.feed(bytes);
        // ASSERT needs a function that returns void, while this lambda returns a value; the inner
        // lambda provides one. After a timeout the outer lambda still goes on to its return.
        [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return !view.pendingDisplay(); }, 1000)); }();
        return lastOf(QAccessible::TextUpdated);
    };

    auto update = painted("hello");
    ASSERT_TRUE(update);
    EXPECT_EQ(update->object, &view);
    EXPECT_EQ(update->position, 0);
    EXPECT_TRUE(update->inserted.startsWith(QStringLiteral("hello\n")))
        << update->inserted.toStdString();
    // A row written over is announced with what it said before.
    update = painted("\r\nworld\rW");
    ASSERT_TRUE(update);
    EXPECT_TRUE(update->inserted.endsWith(QStringLiteral("World")))
        << update->inserted.toStdString();
    update = painted("\rold ");
    ASSERT_TRUE(update);
    // Offsets count full rows of 20 columns: row 1, column 0 gives 1 × 20 + 0 = 20.
    EXPECT_EQ(update->position, 20);
    EXPECT_EQ(update->removed, QStringLiteral("World"));
    // Four characters, "old ", cover "Worl" and leave the d. The announcement carries the whole
    // row, not just the four changed cells.
    EXPECT_EQ(update->inserted, QStringLiteral("old d"));

    announcements().clear();
    // The selection is announced within this call; the event loop does not run before the result
    // is read.
    view.selection().setSelection({1, 0}, {4, 0});
    const auto selection = lastOf(QAccessible::TextSelectionChanged);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->object, &view);
    EXPECT_EQ(selection->position, 1);
    EXPECT_EQ(selection->inserted, QStringLiteral("4"));
    QAccessible::installUpdateHandler(previous);
}

} // namespace
} // namespace kestrix
