/*
 * Checks the rows a connection popover shows, the text its button copies, its keyboard path and
 * its colours in a dark palette. Small builders make the session facts, and a table pairs them
 * with the expected rows and clipboard text. The clipboard and the application palette are shared
 * by the whole process, so the keyboard test first overwrites the one and the dark test restores
 * the other when it ends.
 */
#include "PelicarteKit/screens/sessions/SessionConnectionInfoPopover.h"

#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The port is the one fact that varies here, because 22 and other ports are worded differently.
SessionConnectionInfo fullInfo(std::optional<int> port) {
    return {.displayName = "Billing fix",
            .sessionName = "work-3",
            .sessionId = "c0ffee",
            .username = "dev",
            .serverDisplayName = "Box",
            .hostname = "box.example",
            .port = port,
            .workingDirectory = "/srv/app"};
}

// Leaves the other facts unset, which is how the popover without rows is reached.
SessionConnectionInfo namesOnly(const QString& displayName, const QString& sessionName) {
    SessionConnectionInfo info;
    info.displayName = displayName;
    info.sessionName = sessionName;
    return info;
}

// Joins a row's accessible name and its text, as in "User=dev", so one comparison covers the
// wording, the order and what a screen reader is told.
QStringList shownValues(const SessionConnectionInfoPopover& popover) {
    QStringList values;
    for (const QLabel* label : popover.valueLabels())
        values << label->accessibleName() + "=" + label->text();
    return values;
}

TEST(SessionConnectionInfoPopoverGuiTest, RowsAndCopiedTextForEachPortAndMissingFacts) {
    struct Case {
        SessionConnectionInfo info;
        QStringList rows;
        QString copied;
    };
    SessionConnectionInfo noUser = fullInfo(2222);
    noUser.username.reset();
    SessionConnectionInfo noHost = fullInfo(22);
    noHost.hostname.reset();
    // Port 22 stays out of both the server row and the ssh command; 2222 appears in both, as
    // "box.example:2222" and "-p 2222". Without a user or a host there is no Connect line, and a
    // missing host leaves just "Server=Box". A session name equal to the display name gets no row
    // but is still copied, and an empty one is left out of both.
    const QList<Case> cases{
        {fullInfo(22),
         {"Session name=work-3", "Session ID=c0ffee", "User=dev", "Server=Box (box.example)",
          "Working directory=/srv/app"},
         "Pelicarte session: Billing fix\nSession name: work-3\nSession ID: c0ffee\nUser: dev\n"
         "Server: Box (box.example)\nWorking directory: /srv/app\nConnect: ssh dev@box.example"},
        {fullInfo(2222),
         {"Session name=work-3", "Session ID=c0ffee", "User=dev",
          "Server=Box (box.example:2222)", "Working directory=/srv/app"},
         "Pelicarte session: Billing fix\nSession name: work-3\nSession ID: c0ffee\nUser: dev\n"
         "Server: Box (box.example:2222)\nWorking directory: /srv/app\n"
         "Connect: ssh -p 2222 dev@box.example"},
        {noUser,
         {"Session name=work-3", "Session ID=c0ffee", "Server=Box (box.example:2222)",
          "Working directory=/srv/app"},
         "Pelicarte session: Billing fix\nSession name: work-3\nSession ID: c0ffee\n"
         "Server: Box (box.example:2222)\nWorking directory: /srv/app"},
        {noHost,
         {"Session name=work-3", "Session ID=c0ffee", "User=dev", "Server=Box",
          "Working directory=/srv/app"},
         "Pelicarte session: Billing fix\nSession name: work-3\nSession ID: c0ffee\nUser: dev\n"
         "Server: Box\nWorking directory: /srv/app"},
        {namesOnly("same", "same"), {}, "Pelicarte session: same\nSession name: same"},
        {namesOnly("alone", ""), {}, "Pelicarte session: alone"},
    };
    for (const Case& c : cases) {
        SessionConnectionInfoPopover popover(c.info);
        EXPECT_EQ(shownValues(popover), c.rows) << c.copied.toStdString();
        // The placeholder label must exist exactly when there are no rows.
        EXPECT_EQ(popover.findChild<QLabel*>("sessionInfoEmpty") != nullptr, c.rows.isEmpty());
        popover.copyButton().click();
        EXPECT_EQ(QApplication::clipboard()->text(), c.copied);
        EXPECT_EQ(popover.copyButton().text(), "Copied");
    }
}

// A dark palette for the whole application, as a dark desktop theme gives it, while in scope.
class DarkAppearance {
public:
    // Keeps the palette in force at construction, whichever it is, so the destructor can put it
    // back even when an assertion leaves the test early.
    DarkAppearance() : m_light(QApplication::palette()) {
        // This constructor takes the button and window colours and derives the remaining roles;
        // the calls below then fix the ones that text and fields use.
        QPalette dark(QColor(0x3a, 0x3a, 0x3c), QColor(0x1e, 0x1e, 0x1e));
        dark.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
        dark.setColor(QPalette::Text, QColor(0xf2, 0xf2, 0xf2));
        dark.setColor(QPalette::ButtonText, QColor(0xf2, 0xf2, 0xf2));
        dark.setColor(QPalette::Base, QColor(0x28, 0x28, 0x28));
        dark.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9e));
        QApplication::setPalette(dark);
    }
    ~DarkAppearance() { QApplication::setPalette(m_light); }

private:
    QPalette m_light;
};

TEST(SessionConnectionInfoPopoverGuiTest, CopyByTabAndSpaceThenCopiedStays) {
    SessionConnectionInfo info = fullInfo(2222);
    // 16 characters repeated 30 times make a path of 480, far too long for one line. The row may
    // grow to three lines at most, yet the copied text must hold the whole path.
    info.workingDirectory = QString("/very/long/path/").repeated(30);
    QWidget presenter;
    presenter.setWindowTitle("Presenter");
    presenter.show();
    presenter.activateWindow();
    // Key presses go to the focused widget, and there is none unless a window of the application
    // is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&presenter));
    auto* const popover = new SessionConnectionInfoPopover(info, &presenter);
    popover->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    // A known text replaces whatever an earlier test copied, so the clipboard check at the end
    // cannot match a leftover.
    QApplication::clipboard()->setText("before");
    EXPECT_EQ(popover->copyButton().text(), "Copy all");
    EXPECT_EQ(popover->copyButton().property("symbolName"), "doc.on.doc");
    testing::keepScreenshot(popover->grab().toImage(), "session-connection-info-popover-light");
    const QLabel* directory = popover->valueLabels().last();
    EXPECT_LE(directory->height(), directory->fontMetrics().lineSpacing() * 3);
    const auto audit = testing::auditAccessibility(*popover);
    EXPECT_TRUE(audit.passed()) << audit.report();
    QList<QWidget*> expectedOrder(popover->valueLabels().cbegin(), popover->valueLabels().cend());
    expectedOrder << &popover->copyButton();
    EXPECT_EQ(audit.tabOrder, expectedOrder) << "every value, then the copy button";

    // From the first value, Tab goes through the values to the copy button and round again.
    popover->valueLabels().first()->setFocus(Qt::TabFocusReason);
    // There are five values: four presses lead from the first to the last, and the fifth reaches
    // the copy button.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &popover->copyButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), popover->valueLabels().first()) << "Tab comes round";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), &popover->copyButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The second press shows that the button keeps the focus after copying and that its wording
    // does not flip back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith(
        "Working directory: " + *info.workingDirectory + "\nConnect: ssh -p 2222 dev@box.example"));
    EXPECT_EQ(popover->copyButton().text(), "Copied");
    EXPECT_EQ(popover->copyButton().property("symbolName"), "checkmark");
    popover->close();
}

TEST(SessionConnectionInfoPopoverGuiTest, DarkAppearanceKeepsEveryTextReadable) {
    // Must be declared before the popover, so that the popover is built under the dark palette and
    // destroyed before the old one returns.
    const DarkAppearance dark;
    SessionConnectionInfoPopover popover(fullInfo(22));
    popover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover));
    const QImage shot = popover.grab().toImage();
    testing::keepScreenshot(shot, "session-connection-info-popover-dark");
    // Samples near the left edge at half height, to meet background and not text. The window
    // colour set above has lightness 30, well under the limit.
    EXPECT_LT(QColor(shot.pixel(4, shot.height() / 2)).lightness(), 80) << "a dark background";
    // Takes in every label inside the popover, headings included, and not just the value labels.
    for (const QLabel* label : popover.findChildren<QLabel*>())
        EXPECT_GT(label->palette().color(QPalette::WindowText).lightness(), 120)
            << label->text().toStdString();
    popover.close();
}

} // namespace
} // namespace pelicarte
