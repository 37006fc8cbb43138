/*
 * Builds the popover from hand-made connection facts and checks the rows it lists, the text its
 * button puts on the clipboard and the button's own label. The table test never shows the popover:
 * it reads the labels, clicks the button and reads the clipboard for each set of facts. The other
 * test shows it in a window and works it with the keyboard. Both go through the application's one
 * clipboard, so what an earlier case or test copied is still there when the next begins.
 */
#include "PelicarteKit/sessions/SessionConnectionInfoPopover.h"

#include "../onboarding/OnboardingScreenshots.h"
#include "support/AccessibilityAudit.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The port is the one fact that varies: 22 appears neither in the server row nor in the ssh
// command, while 2222 gives "box.example:2222" and "ssh -p 2222".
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

// Leaves all other facts unset, which gives a popover with no rows; an empty session name also
// drops its line from the copied text.
SessionConnectionInfo namesOnly(const QString& displayName, const QString& sessionName) {
    SessionConnectionInfo info;
    info.displayName = displayName;
    info.sessionName = sessionName;
    return info;
}

// Joins each label's accessible name to its text, so one list comparison covers what a screen
// reader says, what is seen and the order of the rows.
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
    // Without a user there is no complete ssh target, so the Connect line goes as well as the User
    // row; the server row keeps its port.
    SessionConnectionInfo noUser = fullInfo(2222);
    noUser.username.reset();
    // Without a host the server row falls back to the bare display name "Box", and again there is
    // no Connect line.
    SessionConnectionInfo noHost = fullInfo(22);
    noHost.hostname.reset();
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
        // The placeholder label exists exactly when there are no rows, even if the copied text
        // still has a session name.
        EXPECT_EQ(popover.findChild<QLabel*>("sessionInfoEmpty") != nullptr, c.rows.isEmpty());
        popover.copyButton().click();
        // The expected texts all differ, so a click that copied nothing would leave the previous
        // case's text and fail here.
        EXPECT_EQ(QApplication::clipboard()->text(), c.copied);
        EXPECT_EQ(popover.copyButton().text(), "Copied");
    }
}

TEST(SessionConnectionInfoPopoverGuiTest, CopyByTabAndSpaceThenCopiedStays) {
    SessionConnectionInfo info = fullInfo(2222);
    // 16 characters repeated 30 times make a path of 480, far more than three lines of the popover
    // can show.
    info.workingDirectory = QString("/very/long/path/").repeated(30);
    auto* const popover = new SessionConnectionInfoPopover(info);
    popover->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    // Replaces whatever an earlier test copied, so the final clipboard check depends on the key
    // presses below.
    QApplication::clipboard()->setText("before");
    EXPECT_EQ(popover->copyButton().text(), "Copy all");
    EXPECT_EQ(popover->copyButton().property("symbolName"), "doc.on.doc");
    testing::keepScreenshot(popover->grab().toImage(), "session-connection-info-popover");
    const QLabel* directory = popover->valueLabels().last();
    // The label is held to three lines of text, while the copied text further down must still end
    // with the whole path.
    EXPECT_LE(directory->height(), directory->fontMetrics().lineSpacing() * 3);

    popover->copyButton().setFocus();
    // The focus widget is asked for again before each key because Tab moves it; two Tabs must lead
    // back to the button, so the focus never leaves the popover's ring.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &popover->copyButton()) << "Tab comes back round";
    QTest::keyClick(&popover->copyButton(), Qt::Key_Space);
    // The second press must copy again and leave "Copied" and the checkmark in place, not switch
    // them back.
    QTest::keyClick(&popover->copyButton(), Qt::Key_Space);
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith(
        "Working directory: " + *info.workingDirectory + "\nConnect: ssh -p 2222 dev@box.example"));
    EXPECT_EQ(popover->copyButton().text(), "Copied");
    EXPECT_EQ(popover->copyButton().property("symbolName"), "checkmark");
    popover->close();
}

} // namespace
} // namespace pelicarte
