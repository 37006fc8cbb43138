/*
 * Checks the session preview from the inside out: the content widget that turns raw screen text
 * into a summary and a text view, the button that opens it as a popover, and the button's place in
 * a clickable session row. The content and button tests build their widgets straight from text,
 * while the row test saves a server and lists a session so that SessionListView makes the row
 * itself. An open popover is found through QApplication::activePopupWidget(), so the tests close
 * one before they go on to the next step or round.
 */
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/screens/mainwindow/DetailRouteView.h"
#include "PelicarteKit/screens/pane/TerminalPreviewButton.h"
#include "PelicarteKit/screens/pane/TerminalPreviewContent.h"
#include "PelicarteKit/screens/sessions/SessionListView.h"
#include "PelicarteKit/screens/sessions/SessionRow.h"
#include "PelicarteKit/ui/WindowEventBus.h"

#include "DarkPaletteScope.h"
#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

TEST(TerminalPreviewGuiTest, ContentShowsTheRenderedTailOrTheEmptyMessage) {
    const QString noOutput = "No recent output — this session may be idle or just started.";
    // 250 lines of 99 characters make 24,750, the 249 newlines between them bring that to 24,999
    // and the closing "z" to 25,000. Neighbouring lines use different digits, so a cut in the
    // wrong place shows.
    QStringList longLines;
    for (int i = 0; i < 250; ++i)
        longLines << QString::number(i % 10).repeated(99);
    const QString longText = longLines.join('\n') + "z"; // 25,000 characters
    // `shown` is the exact text expected in the screen view; without a value the empty message is
    // expected in its place.
    struct Case {
        std::optional<QString> raw;
        QString summary;
        std::optional<QString> shown;
    };
    // Text of nothing but white space counts as no text. Both "\r\n" and a lone "\r" end a line,
    // and blank lines at the end are dropped, while the spaces after "alone" stay because that
    // line has content. The long text loses its first 5,000 characters, exactly 50 lines of 100
    // with their newlines, and gets a "…" line on top; its summary still counts all 250 lines.
    const QList<Case> cases{
        {std::nullopt, noOutput, std::nullopt},
        {QString("\n   \n\t\n"), noOutput, std::nullopt},
        {QString("one\r\ntwo\rthree\n  \n\n"), "Showing the last 3 lines on screen.",
         QString("one\ntwo\nthree")},
        {QString("alone  \n\n"), "Showing the last 1 line on screen.", QString("alone  ")},
        {longText, "Showing the last 250 lines on screen.",
         QString("…\n") + longText.right(20'000)},
    };
    for (const Case& c : cases) {
        TerminalPreviewContent content(c.raw, "work-1");
        EXPECT_EQ(content.summaryLabel().text(), c.summary);
        // The content is not shown here, so isVisible() would be false for both children;
        // isHidden() tells what the content itself chose.
        EXPECT_EQ(content.emptyMessage().isHidden(), c.shown.has_value());
        EXPECT_EQ(content.screenText().isHidden(), !c.shown.has_value());
        if (c.shown)
            EXPECT_EQ(content.screenText().toPlainText(), *c.shown);
        else
            EXPECT_EQ(content.emptyMessage().text(),
                      "Nothing captured yet. Open the session to see it live.");
    }
}

TEST(TerminalPreviewGuiTest, LongLabelStaysOnOneLineCutInTheMiddle) {
    const QString label = "start-" + QString("m").repeated(300) + "-end";
    TerminalPreviewContent content(QString("line\n"), label);
    content.resize(480, 380);
    content.show();
    // The label can only be cut to fit once the widget has its real width, so the text is read
    // after the window is up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&content));
    const QString shown = content.titleLabel().text();
    EXPECT_TRUE(shown.startsWith("start-")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("-end")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LE(content.titleLabel().height(), content.titleLabel().fontMetrics().lineSpacing() * 2);
}

TEST(TerminalPreviewGuiTest, PopoverOpensOnlyAndFollowsNewerText) {
    TerminalPreviewButton button(QString("first\n"), "work-1", false);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    EXPECT_EQ(button.toolTip(), "Peek at this session's screen");
    EXPECT_EQ(button.accessibleName(), "Peek at this session's screen");
    EXPECT_FALSE(button.isShowing());
    button.setFocus();
    // The popover is opened from the keyboard here; the row test below opens it with the mouse.
    QTest::keyClick(&button, Qt::Key_Space);
    ASSERT_TRUE(button.isShowing());
    ASSERT_NE(button.content(), nullptr);
    EXPECT_EQ(button.content()->screenText().toPlainText(), "first");
    button.showPreview();
    EXPECT_TRUE(button.isShowing()) << "the icon never closes its popover";
    // New text reaches the popover while it is open, and the view stands at the top of it.
    button.setRawText(QString("second\nthird\n"));
    EXPECT_EQ(button.content()->screenText().toPlainText(), "second\nthird");
    EXPECT_EQ(button.content()->screenText().verticalScrollBar()->value(), 0);
    // Closing the popup takes the content with it: content() is null afterwards, so a pointer to
    // it must not be kept beyond that.
    QApplication::activePopupWidget()->close();
    EXPECT_FALSE(button.isShowing());
    EXPECT_EQ(button.content(), nullptr);
}

class TerminalPreviewRowGuiTest : public ::testing::Test {
protected:
    // `model` is a reference to what fixture.make() returns, so `fixture` has to stay declared
    // before it.
    TerminalPreviewRowGuiTest() : model(fixture.make()) {
        server.id = QUuid::createUuid();
        server.displayName = "box";
        server.hostname = "127.0.0.1";
        testing::saveServers(fixture.savedServersService(), {server});
        // The session has a name but no captured screen text, which is why the row test finds the
        // empty message in the popover.
        TmuxSession session;
        session.name = "work-1";
        pelicarte::testing::listSessions(fixture.sessionDirectoryService(), {{server.id, {session}}});
        // Runs the events that saving and listing have queued before a test builds its view.
        QCoreApplication::processEvents();
    }

    testing::AppModelFixture fixture;
    AppModel& model;
    WindowEventBus bus;
    Server server;
};

TEST_F(TerminalPreviewRowGuiTest, InAClickableRowTheIconOpensOnlyThePopover) {
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    QList<SessionNavigationTarget> opened;
    // Connected before any click, so `opened` records each request to open the session, including
    // one that a click on the icon would wrongly cause.
    QObject::connect(&bus, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget& target) { opened << target; });
    view.resize(560, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_EQ(view.rows().size(), 1);
    TerminalPreviewButton* const peek = view.rows().at(0)->peekButton();
    ASSERT_NE(peek, nullptr);
    EXPECT_TRUE(peek->interceptsRowTap());
    QTest::mouseClick(peek, Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(peek->isShowing());
    EXPECT_EQ(peek->content()->sessionLabel(), "work-1");
    EXPECT_FALSE(peek->content()->emptyMessage().isHidden());
    QApplication::activePopupWidget()->close();
    // The popover is closed by now. The click goes to a fixed point near the row's left edge
    // instead of its centre, which QTest would use by default.
    QTest::mouseClick(view.rows().at(0), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(opened.size(), 1) << "the row itself still opens the session";
}

TEST(TerminalPreviewGuiTest, PopoverLookedAtAndAudited) {
    for (const bool dark : {false, true}) {
        // Declared before the window, so the window is destroyed while this palette still applies.
        const testing::DarkPaletteScope appearance(dark);
        QWidget window;
        window.setAccessibleName("Preview host");
        auto* const button = new TerminalPreviewButton(
            QString("$ cargo test\n   Compiling pelicarte v0.1\n    Finished test\n"
                    "running 12 tests\ntest result: ok. 12 passed\n"),
            "Billing fix", false, &window);
        auto* const neighbour = new QPushButton("Open", &window);
        neighbour->move(40, 0);
        window.resize(120, 60);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The audit covers the host window with the popover still closed; the popover's own text
        // view is checked further down for Tab focus and a name.
        const auto audit = testing::auditAccessibility(window);
        EXPECT_TRUE(audit.passed()) << audit.report();
        button->showPreview();
        QWidget* const popover = QApplication::activePopupWidget();
        ASSERT_NE(popover, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
        EXPECT_EQ(button->content()->size(), QSize(480, 380));
        // Each palette has its own file name, so the dark round doesn't replace the light picture.
        testing::keepScreenshot(popover->grab().toImage(), dark ? "terminal-preview-popover-dark"
                                                                : "terminal-preview-popover");
        EXPECT_TRUE(button->content()->screenText().focusPolicy() & Qt::TabFocus);
        EXPECT_FALSE(button->content()->screenText().accessibleName().isEmpty());
        popover->close();
    }
}

} // namespace
} // namespace pelicarte
