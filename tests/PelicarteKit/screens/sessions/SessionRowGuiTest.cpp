/*
 * Drives real row widgets and reads back their texts, sizes, paints and pixels. The badge tests
 * build single widgets, while the fixture's tests fill a SessionRow::Inputs, build a row from it,
 * then change the same struct and hand it back through setInputs to see what moves. Time comes
 * from the fixture's `now`, which its clock follows, so a test sets the age by assigning that
 * field. Layout and paint work is posted by Qt, so tests that count it must first show the window
 * and flush the queue, or leftovers from start-up would be counted.
 */
#include "PelicarteKit/icons/StatusDot.h"
#include "PelicarteKit/screens/sessions/AgentBadge.h"
#include "PelicarteKit/screens/sessions/AttachmentBadge.h"
#include "PelicarteKit/screens/sessions/ElidingLabel.h"
#include "PelicarteKit/screens/sessions/SessionRow.h"
#include "PelicarteKit/screens/sessions/SessionRowElapsed.h"
#include "PelicarteKit/screens/sessions/SocketBadge.h"

#include "support/AccessibilityAudit.h"
#include "support/FollowedClock.h"
#include "support/LayoutRequestsAbove.h"
#include "support/OnboardingScreenshots.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QLabel>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The characters of text that no font drawing it in this font has: each would show as a box.
QString charactersWithoutGlyph(const QString& text, const QFont& font) {
    // Glyph runs exist only once a line has been created between beginLayout and endLayout, so the
    // text is laid out as one line here without being drawn.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Font fallback can split the text into several runs, each with its own font. A character
    // passes if any of these fonts has it.
    QList<QRawFont> fonts;
    for (const QGlyphRun& run : layout.glyphRuns())
        fonts.append(run.rawFont());
    QString missing;
    // Going through UCS-4 tests a character outside the basic plane as one code point instead of
    // two surrogates. Spaces are skipped because they draw nothing.
    for (const char32_t character : text.toUcs4())
        if (!QChar::isSpace(character) &&
            std::none_of(fonts.cbegin(), fonts.cend(),
                         [&](const QRawFont& raw) { return raw.supportsCharacter(character); }))
            missing += QString::fromUcs4(&character, 1);
    return missing;
}

const QDateTime sessionRowTestEpoch = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

TEST(StatusDot, BadgeWidensTheFrameOnlyForACount) {
    // Running sub-agents without a count leave the plain 18 by 18 frame.
    StatusDot plain({.state = std::nullopt, .hasRunningSubagents = true});
    EXPECT_EQ(plain.sizeHint(), QSize(18, 18));
    // Three digits need room beside the glyph, so the hint must exceed 21. The exact width depends
    // on the font and is left open.
    StatusDot counted({.state = std::nullopt, .subagentCount = 120});
    EXPECT_GT(counted.sizeHint().width(), 18 + 3);
}

TEST(RowBadges, TextsHelpAndAccessibleNames) {
    AgentBadge claude(AgentKind::claude, AgentBadge::Style::compact);
    EXPECT_TRUE(claude.isHidden());
    EXPECT_EQ(claude.sizeHint().width() > 0 && !claude.isHidden(), false);
    AgentBadge codex(AgentKind::codex, AgentBadge::Style::compact);
    EXPECT_TRUE(codex.text().endsWith("Codex"));
    // The check above would also pass for the longer name, so this one proves that the compact
    // style uses the short form.
    EXPECT_FALSE(codex.text().endsWith("OpenAI Codex"));
    AgentBadge qwen(AgentKind::qwen, AgentBadge::Style::prominent);
    EXPECT_TRUE(qwen.text().endsWith("Qwen Code"));
    EXPECT_EQ(qwen.toolTip(), "This session is running Qwen Code instead of Claude Code.");
    EXPECT_EQ(qwen.accessibleName(), "Running Qwen Code");

    SocketBadge socket("kc");
    EXPECT_EQ(socket.text(), "kc");
    EXPECT_EQ(socket.accessibleName(), "Custom tmux socket: kc");
    // Only the start of the sentence is pinned, which is enough to show that the socket name is
    // filled in.
    EXPECT_TRUE(socket.toolTip().startsWith("Runs on a separate tmux server (socket “kc”), not"));

    AttachmentBadge attachment(true);
    EXPECT_EQ(attachment.text(), "Someone's here");
    // The same badge is switched over, so its text and its help must both follow setAttached.
    attachment.setAttached(false);
    EXPECT_EQ(attachment.text(), "Free");
    EXPECT_EQ(attachment.toolTip(), "No one else is attached to this session right now.");
}

class SessionRowGuiTest : public ::testing::Test {
protected:
    // The display label equals the session name, which keeps the tmux name label hidden until a
    // test makes the two differ. Fields not set here keep their defaults.
    SessionRow::Inputs inputs(const QString& name) const {
        SessionRow::Inputs in;
        in.session.name = name;
        in.session.createdAt = sessionRowTestEpoch;
        in.displayLabel = name;
        return in;
    }
    // One second short of a minute, so a row made from inputs() starts with no age. It is declared
    // before the clock because members are initialised in that order and the clock is built from
    // it.
    QDateTime now = sessionRowTestEpoch.addSecs(59);
    const testing::FollowedClock clock{now};
};

TEST_F(SessionRowGuiTest, ShowsWordTmuxNameSocketAndLastOutput) {
    SessionRow::Inputs in = inputs("work-1");
    in.status = AwaitingState::agentAwaitingDecision;
    in.agentKind = AgentKind::codex;
    in.session.socketName = "kc";
    in.session.isAttached = true;
    // A difference in case alone is enough for the row to show the tmux name as well.
    in.displayLabel = "Work-1";
    in.lastOutputLine = "Allow edit of main.cpp?";
    SessionRow row(in, clock);
    EXPECT_EQ(row.statusWordLabel().text(), "Waiting for your input");
    // The row is never shown in this test, so isVisible would be false for every child. isHidden
    // tells apart the parts that the row itself has hidden.
    EXPECT_FALSE(row.tmuxNameLabel().isHidden());
    EXPECT_EQ(row.tmuxNameLabel().text(), "• work-1");
    ASSERT_NE(row.socketBadge(), nullptr);
    EXPECT_EQ(row.socketBadge()->text(), "kc");
    EXPECT_EQ(row.attachmentBadge().text(), "Someone's here");
    EXPECT_FALSE(row.agentBadge().isHidden());
    EXPECT_EQ(row.lastOutputLabel().fullText(), "Allow edit of main.cpp?");
    const QStringList help = row.toolTip().split('\n');
    // Stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(help.size(), 3);
    EXPECT_EQ(help[0], "Work-1");
    EXPECT_TRUE(help[1].startsWith("Orange square — the session is waiting on YOU."));
    EXPECT_EQ(help[2], "Last output: Allow edit of main.cpp?");
    EXPECT_EQ(row.accessibleName(), "Work-1, Waiting for your input");

    // An empty socket name removes the badge altogether, and socketBadge() then returns null, so a
    // pointer taken before setInputs must not be kept.
    in.session.socketName = "";
    in.status.reset();
    in.displayLabel = "work-1";
    in.lastOutputLine = "";
    row.setInputs(in);
    EXPECT_EQ(row.socketBadge(), nullptr);
    EXPECT_TRUE(row.statusWordLabel().isHidden());
    EXPECT_TRUE(row.tmuxNameLabel().isHidden());
    EXPECT_TRUE(row.lastOutputLabel().isHidden());
    // Without a state or an output line the help shrinks to the label alone, with no blank lines
    // left behind.
    EXPECT_EQ(row.toolTip(), "work-1");
}

// Counts the paints of the widgets it watches.
class PaintCount : public QObject {
public:
    // Watching through an event filter needs no change to the badges. The counter is declared
    // after the row in the test, so it goes first.
    explicit PaintCount(std::initializer_list<QWidget*> watched) {
        for (QWidget* widget : watched)
            widget->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the watched widget still paints and counting
        // does not alter what is measured.
        return false;
    }
};

TEST_F(SessionRowGuiTest, ANewInputRepaintsOnlyTheBadgeThatShowsIt) {
    SessionRow::Inputs in = inputs("work-4");
    in.status = AwaitingState::agentBusy;
    in.agentKind = AgentKind::codex;
    SessionRow row(in, clock);
    row.resize(400, 60);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    // Lays out and paints what is due now rather than on the window's next frame.
    const auto paintDueParts = [&] {
        // Layout comes before painting because a layout pass can move or resize parts and so mark
        // more of the row for repainting.
        QCoreApplication::sendPostedEvents();
        // The row is its own window here, so an update request sent to it paints its dirty
        // children within the call.
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&row, &request);
    };
    // Clears what showing the window left pending, so that the first count holds only paints
    // caused by setInputs.
    paintDueParts();
    PaintCount agent{&row.agentBadge()};
    PaintCount attachment{&row.attachmentBadge()};
    // The count restarts on each call, and `next` differs from the row's current inputs in the one
    // field the caller has just changed. Any paint counted therefore comes from that field.
    const auto repaints = [&](PaintCount& count, const SessionRow::Inputs& next) {
        count.paints = 0;
        row.setInputs(next);
        paintDueParts();
        return count.paints > 0;
    };

    in.status = AwaitingState::agentReady;
    EXPECT_FALSE(repaints(agent, in)) << "a new state";
    // Going back to busy makes this a state change too, so the attachment badge faces the same
    // test as the agent badge did.
    in.status = AwaitingState::agentBusy;
    EXPECT_FALSE(repaints(attachment, in)) << "a new state";
    in.session.isAttached = true;
    EXPECT_TRUE(repaints(attachment, in));
    EXPECT_EQ(row.attachmentBadge().text(), "Someone's here");
    in.agentKind = AgentKind::gemini;
    EXPECT_TRUE(repaints(agent, in));
    EXPECT_EQ(row.agentBadge().accessibleName(), "Running Gemini");
}

// Delivers the layout requests that a change posts, the row's and then the list's.
void settleLayouts() {
    // Handling one request may post another for the parent, so several passes let it climb to the
    // top. A pass with an empty queue does nothing. Other kinds of posted events stay queued.
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Busy and ready use different shapes in a frame of the same size, so only a repaint is due. A
// count of 12 widens the frame, and the parent has to make room.
TEST(StatusDot, ANewShapeLaysOutNothingAWiderBadgeDoes) {
    QWidget window;
    auto* const line = new QHBoxLayout(&window);
    auto* const dot = new StatusDot({.state = AwaitingState::agentBusy}, &window);
    line->addWidget(dot);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settleLayouts();
    // Starts counting after the first layouts have settled, otherwise the requests from showing
    // the window would break the zero below.
    testing::LayoutRequestsAbove count(*dot);
    dot->setInputs({.state = AwaitingState::agentReady});
    settleLayouts();
    EXPECT_EQ(count.requests, 0);
    // The state stays at ready, so the count is the only thing that can cause the request.
    dot->setInputs({.state = AwaitingState::agentReady, .subagentCount = 12});
    settleLayouts();
    EXPECT_GT(count.requests, 0);
    EXPECT_EQ(dot->width(), dot->sizeHint().width());
}

// A list of a thousand rows lays out again only for a row whose size moves: a new state, output
// line or age lays out that row alone; an output line that comes or goes, shown or while the list
// is hidden, moves the rows below.
TEST_F(SessionRowGuiTest, OnlyARowWhoseSizeMovesLaysOutTheList) {
    QWidget list;
    auto* const column = new QVBoxLayout(&list);
    QList<SessionRow*> rows;
    for (const char* name : {"top", "changing", "below"}) {
        SessionRow::Inputs in = inputs(name);
        in.status = AwaitingState::agentBusy;
        in.lastOutputLine = QStringLiteral("compiling");
        rows.append(new SessionRow(in, clock, &list));
        column->addWidget(rows.back());
    }
    // The stretch takes the spare height. Without it the layout could spread that height over the
    // rows, and their heights would no longer show what each row needs.
    column->addStretch(1);
    list.resize(420, 400);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    settleLayouts();
    SessionRow& row = *rows[1];
    const int tall = row.height();
    testing::LayoutRequestsAbove count(row);

    // Three things change at once: the state word, the output text and the age. The age goes from
    // 59 seconds, which shows nothing, to 659 seconds, which is ten whole minutes. None of them
    // adds or removes a line, so the height stays.
    SessionRow::Inputs in = row.inputs();
    in.status = AwaitingState::agentAwaitingDecision;
    in.lastOutputLine = QStringLiteral("Allow edit of a much longer file name.cpp?");
    in.session.createdAt = sessionRowTestEpoch.addSecs(-600);
    row.setInputs(in);
    settleLayouts();
    EXPECT_EQ(count.requests, 0);
    EXPECT_EQ(row.height(), tall);
    // The row itself was laid out for its wider word.
    EXPECT_EQ(row.statusWordLabel().width(), row.statusWordLabel().sizeHint().width());
    EXPECT_EQ(row.lastOutputLabel().text(), *in.lastOutputLine);

    in.lastOutputLine.reset();
    row.setInputs(in);
    settleLayouts();
    // The counter was still zero above and is not reset, so anything over zero comes from the
    // output line going away.
    EXPECT_GT(count.requests, 0);
    EXPECT_LT(row.height(), tall);
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the extra one. A row
    // at y 50 with height 40 has its bottom at 89, and the next starts at 90 plus the spacing.
    EXPECT_EQ(rows[2]->y(), row.geometry().bottom() + 1 + column->spacing());

    // The line returns while the list is hidden, so the height must be right once it is shown
    // again, without another setInputs.
    list.hide();
    in.lastOutputLine = QStringLiteral("compiling again");
    row.setInputs(in);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    settleLayouts();
    EXPECT_EQ(row.height(), tall);
    EXPECT_EQ(rows[2]->y(), row.geometry().bottom() + 1 + column->spacing());
}

// A row set again shows what a row built with its inputs shows: its word tinted for the new
// state, its age from a new creation time at once.
TEST_F(SessionRowGuiTest, ANewStateTintsItsWordAndANewCreationTimeShowsItsAge) {
    SessionRow::Inputs in = inputs("work-5");
    in.status = AwaitingState::agentBusy;
    SessionRow row(in, clock);
    // A QLabel draws plain text in its palette's WindowText colour, so the tint can be read
    // without looking at pixels.
    const auto wordColour = [](const SessionRow& shown) {
        return shown.statusWordLabel().palette().color(QPalette::WindowText);
    };
    const QColor busy = wordColour(row);
    in.status = AwaitingState::agentAwaitingDecision;
    row.setInputs(in);
    EXPECT_NE(wordColour(row), busy);
    // A fresh row with equal inputs supplies the expected colour, so the test names no colour of
    // its own.
    EXPECT_EQ(wordColour(row), wordColour(SessionRow(in, clock)));
    EXPECT_EQ(row.shownAge(), "");
    // With the clock at 59 seconds past the epoch the age becomes 179 seconds, which rounds down
    // to two minutes. refreshAge is not called, so setInputs must update the age itself.
    in.session.createdAt = sessionRowTestEpoch.addSecs(-120);
    row.setInputs(in);
    EXPECT_EQ(row.shownAge(), "• 2m");
}

TEST_F(SessionRowGuiTest, AgeTurnsOverAtWholeMinutesOfTheSessionsAge) {
    SessionRow row(inputs("work-2"), clock);
    EXPECT_EQ(row.shownAge(), "");
    // Each step moves the clock first and then calls refreshAge, which reads it again. 3660
    // seconds gives one hour and one minute.
    now = sessionRowTestEpoch.addSecs(60);
    row.refreshAge();
    EXPECT_EQ(row.shownAge(), "• 1m");
    now = sessionRowTestEpoch.addSecs(3660);
    row.refreshAge();
    EXPECT_EQ(row.shownAge(), "• 1h 1m");

    SessionRow::Inputs undated = inputs("work-3");
    // A session without a creation time has no age to show, whatever the clock says.
    undated.session.createdAt.reset();
    SessionRow without(undated, clock);
    EXPECT_EQ(without.shownAge(), "");
}

TEST_F(SessionRowGuiTest, RowsDrawTheirGlyphColoursAndPassTheAudit) {
    QWidget window;
    window.setWindowTitle("Sessions");
    auto* const layout = new QVBoxLayout(&window);
    // The order matters: the loop and the colour probes below pick rows by their index in this
    // list.
    const QList<std::optional<AwaitingState>> states{
        AwaitingState::agentBusy, AwaitingState::agentAwaitingDecision, AwaitingState::agentReady,
        AwaitingState::shellAfterAgent, std::nullopt};
    QList<SessionRow*> rows;
    for (int i = 0; i < states.size(); ++i) {
        SessionRow::Inputs in = inputs(QString("work-%1").arg(i + 1));
        in.status = states[i];
        in.agentKind = i == 1 ? AgentKind::codex : AgentKind::claude;
        in.session.isAttached = i == 0;
        if (i == 2)
            in.session.socketName = "kc";
        in.lastOutputLine = i == 4 ? std::nullopt : std::optional<QString>("$ make -j3");
        // Set before the row is built, so each row starts with an age of one hour and one minute
        // and the age label is part of the picture and the audit.
        now = sessionRowTestEpoch.addSecs(3660);
        rows << new SessionRow(in, clock, &window);
        layout->addWidget(rows.last());
    }
    window.resize(520, 360);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.grab().toImage();
    testing::keepScreenshot(shot, "session-rows");

    const auto dotCentre = [&](SessionRow* row) {
        // The middle of the 18 by 18 frame, in window coordinates.
        const QPoint at = row->statusDot().mapTo(&window, QPoint(9, 9));
        // The grabbed image is in device pixels while mapTo gives logical ones, so the point is
        // scaled before reading.
        return shot.pixelColor(at * window.devicePixelRatioF());
    };
    // Rows 0, 1 and 2 are busy, awaiting a decision and ready, which are drawn in blue, orange and
    // green.
    const QList<QPair<int, QColor>> probes{{0, QColor(0x00, 0x7A, 0xFF)},
                                           {1, QColor(0xFF, 0x95, 0x00)},
                                           {2, QColor(0x34, 0xC7, 0x59)}};
    for (const auto& [index, colour] : probes) {
        // The gear and the check mark have a hole in the middle: look around it too.
        bool found = false;
        const QPoint origin = rows[index]->statusDot().mapTo(&window, QPoint(0, 0));
        // Searches x and y from 2 to 15, leaving a margin of two at each edge of the frame, and
        // stops at the first match.
        for (int y = 2; y < 16 && !found; ++y)
            for (int x = 2; x < 16 && !found; ++x)
                found = testing::closeColour(shot.pixelColor(origin + QPoint(x, y)), colour, 12);
        EXPECT_TRUE(found) << index;
    }
    // The row without a state must not look busy. The wider tolerance of 40 makes this check
    // stricter, as it also rules out near blues.
    EXPECT_FALSE(testing::closeColour(dotCentre(rows[4]), QColor(0x00, 0x7A, 0xFF), 40));

    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
}

// Session names and agents' output in any script, and the glyphs agents draw with, fall back to a
// font that has them.
TEST_F(SessionRowGuiTest, NamesAndOutputInOtherScriptsFindAFontWithTheirGlyphs) {
    SessionRow::Inputs in = inputs(QStringLiteral("作業-日本語 한국어"));
    in.status = AwaitingState::agentBusy;
    in.lastOutputLine = QStringLiteral("⎿  テストは全部通りました ✓");
    QWidget window;
    auto* const column = new QVBoxLayout(&window);
    auto* const row = new SessionRow(in, clock, &window);
    column->addWidget(row);
    window.resize(420, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The full text is checked in the label's own font, so eliding cannot hide a character.
    // Comparing with an empty string makes a failure print the characters that are missing.
    EXPECT_EQ(charactersWithoutGlyph(row->nameLabel().fullText(), row->nameLabel().font()),
              QString());
    EXPECT_EQ(
        charactersWithoutGlyph(row->lastOutputLabel().fullText(), row->lastOutputLabel().font()),
        QString());
    testing::keepScreenshot(window.grab().toImage(), "session-row-other-scripts");
}

// The output line draws an agent's "⏺ ⏸ ⏵⏵" as text, in its grey, and a rocket in colour,
// whichever of the symbol font and the colour emoji font comes first: fontconfig sorts the symbol
// font first, a caption font that names the emoji font next puts the colour font first.
TEST_F(SessionRowGuiTest, OutputShowsAgentsSymbolsAsTextAndEmojiInColour) {
    // Builds a new window for each case and returns how many pixels of the output label are
    // strongly coloured.
    const auto colouredPixels = [&](const QString& output, bool emojiFirst,
                                    const char* screenshot) {
        SessionRow::Inputs in = inputs(QStringLiteral("agent"));
        in.lastOutputLine = output;
        QWidget window;
        auto* const column = new QVBoxLayout(&window);
        auto* const row = new SessionRow(in, clock, &window);
        if (emojiFirst) {
            QFont font = row->lastOutputLabel().font();
            // QFontInfo gives the family really in use, which stays first, with the emoji font
            // directly after it.
            font.setFamilies({QFontInfo(font).family(), QStringLiteral("Noto Color Emoji")});
            row->lastOutputLabel().setFont(font);
        }
        column->addWidget(row);
        window.resize(420, 80);
        window.show();
        // An ASSERT would return without a value, which does not compile in a lambda that returns
        // an int.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Only the label is grabbed, so the status dot and other tinted parts of the row do not
        // count.
        const QImage shot = row->lastOutputLabel().grab().toImage();
        testing::keepScreenshot(window.grab().toImage(), screenshot);
        int coloured = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                // Grey text has almost no saturation. Very dark pixels are left out because small
                // channel differences there already give a high saturation.
                coloured += pixel.hsvSaturation() > 120 && pixel.value() > 80 ? 1 : 0;
            }
        return coloured;
    };
    const QString symbols = QStringLiteral("\u23FA Done \u23F8 paused \u23F5\u23F5 accept");
    EXPECT_EQ(colouredPixels(symbols, false, "session-row-agent-symbols"), 0);
    EXPECT_EQ(colouredPixels(symbols, true, "session-row-agent-symbols-emoji-first"), 0);
    // Shows that the counter does see colour, so the zeros above mean something.
    EXPECT_GT(colouredPixels(QStringLiteral("\U0001F680 Deployed"), false, "session-row-emoji"), 5);
}

} // namespace
} // namespace pelicarte
