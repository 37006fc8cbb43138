/*
 * Checks the account rows of a real popup menu, both how they look and how they react. The fixture
 * fills a menu through AccountMenuRows, and each account's callback adds its email to one list, so
 * the tests can tell which row was picked. One test grabs the rows as images in light and dark and
 * counts pixels near the expected colours; the other sends keys and pointer events to the menu and
 * compares the picks. A window manager shared by the suite has to be ready before a menu is shown.
 */
#include "PelicarteKit/screens/sessions/AccountMenuRow.h"
#include "PelicarteKit/screens/sessions/AccountMenuRows.h"

#include "../pane/DarkPaletteScope.h"
#include "support/OnboardingScreenshots.h"
#include "support/SuiteWindowManager.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using Style = AccountMenuRows::RowPart::Style;

TokenAccount menuAccount(const QString& email, TokenAccount::Status status) {
    TokenAccount account;
    account.email = email;
    account.status = status;
    return account;
}

// How many of the image's pixels are within a small distance of the colour.
int pixelsNear(const QImage& image, const QColor& colour) {
    // Counts near matches, not exact ones, because smoothed text edges blend the colour with the
    // background.
    int found = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            found += testing::closeColour(image.pixelColor(x, y), colour, 24) ? 1 : 0;
    return found;
}

// A menu of three accounts as the account pickers fill it: a healthy one with a capacity and a
// pinned user, a plain one and a rate-limited one.
class AccountMenuRowGuiTest : public ::testing::Test {
protected:
    // One window manager serves all tests of the suite; it is made before the first test and
    // deleted after the last.
    static void SetUpTestSuite() {
        s_windowManager = new testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
    }
    static void TearDownTestSuite() { delete s_windowManager; }

    // Gives the menu five actions, and the tests rely on their positions: 0 pinned, 1 plain, 2
    // rate-limited, 3 the separator and 4 the refresh entry. The callbacks hold this fixture, so
    // the menu must not outlive it. Each copies its email, as the loop's account is gone when a
    // row is picked.
    void fill(QMenu& menu) {
        TokenAccount pinned = menuAccount("dev@x.io", TokenAccount::Status::ok);
        pinned.capacityLabel = "max";
        pinned.pinnedUser = "ci";
        for (const TokenAccount& account :
             {pinned, menuAccount("plain@x.io", TokenAccount::Status::ok),
              menuAccount("slow@x.io", TokenAccount::Status::rateLimited)})
            AccountMenuRows::addAccountItem(menu, account,
                                            [this, email = account.email] { chosen << email; });
        menu.addSeparator();
        menu.addAction(QStringLiteral("Refresh account list"));
    }
    // Null for an action that carries no account row, such as the separator or the refresh entry,
    // so callers check the result first.
    AccountMenuRow* row(QMenu& menu, int index) const {
        auto* const action = qobject_cast<QWidgetAction*>(menu.actions().at(index));
        return action ? qobject_cast<AccountMenuRow*>(action->defaultWidget()) : nullptr;
    }

    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
    QStringList chosen;
};

TEST_F(AccountMenuRowGuiTest, EachPartIsDrawnInItsOwnColour) {
    for (const bool dark : {false, true}) {
        // Set before the menu is made, so the rows are built under this palette, and declared
        // first so that it outlasts the menu.
        const testing::DarkPaletteScope look(dark);
        QMenu menu;
        fill(menu);
        menu.popup(QPoint(100, 100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        AccountMenuRow* const pinned = row(menu, 0);
        AccountMenuRow* const slow = row(menu, 2);
        ASSERT_TRUE(pinned && slow);
        // The action keeps the whole line as plain text although the row draws its parts
        // separately.
        EXPECT_EQ(menu.actions().at(0)->text(), "dev@x.io  [max]  as ci");
        EXPECT_FALSE(menu.actions().at(2)->isEnabled()) << "a rate-limited account is listed only";

        const QImage healthy = pinned->grab().toImage();
        // The false asks for the colour of a row that is not highlighted. It must differ from the
        // primary one, or the pixel count would prove nothing.
        const QColor secondary = pinned->partColor(Style::secondary, false);
        EXPECT_NE(secondary, pinned->partColor(Style::primary, false));
        EXPECT_GT(pixelsNear(healthy, secondary), 20) << "capacity and user in the secondary style";
        // Nothing is cut off at the menu's edge.
        const QColor background = healthy.pixelColor(healthy.width() - 1, 0);
        // Columns are scanned from left to right, so this ends as the rightmost column with
        // anything drawn in it. In a row 200 pixels wide it may be 195 at most, which leaves four
        // empty columns at the edge. The top right pixel serves as the background.
        int lastInk = 0;
        for (int x = 0; x < healthy.width(); ++x)
            for (int y = 0; y < healthy.height(); ++y)
                if (!testing::closeColour(healthy.pixelColor(x, y), background, 24))
                    lastInk = x;
        EXPECT_LT(lastInk, healthy.width() - 4) << healthy.width();
        const QColor orange = AccountMenuRows::statusColor(TokenAccount::Status::rateLimited);
        // The healthy row has no status colour at all, so the orange found in the other row comes
        // from its status.
        EXPECT_EQ(pixelsNear(healthy, orange), 0);
        EXPECT_GT(pixelsNear(slow->grab().toImage(), orange), 20) << "the status word's colour";

        // The menu's highlight reaches the row: its own background and text colours.
        menu.setActiveAction(menu.actions().at(0));
        // Lets the row take in the change of the active action before it is grabbed again.
        QCoreApplication::processEvents();
        const QImage lit = pinned->grab().toImage();
        // Asks for more than four highlighted pixels per column on average, over 800 in a row 200
        // wide, so a thin line or a few text pixels would not pass.
        EXPECT_GT(pixelsNear(lit, menu.palette().color(QPalette::Highlight)), lit.width() * 4);
        const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
        testing::keepScreenshot(menu.grab().toImage(),
                                QStringLiteral("account-menu-rows-") + appearance);
    }
}

TEST_F(AccountMenuRowGuiTest, TheMenuKeepsKeysAndClicksForItsRows) {
    QMenu menu;
    fill(menu);
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.activateWindow();
    // Down reaches the healthy accounts, skips the rate-limited one, and Return picks.
    QTest::keyClick(&menu, Qt::Key_Down);
    // The first press lands on row 0 and this one on row 1.
    QTest::keyClick(&menu, Qt::Key_Down);
    EXPECT_EQ(menu.activeAction(), menu.actions().at(1));
    // Goes from row 1 straight to action 4, past the disabled row and the separator.
    QTest::keyClick(&menu, Qt::Key_Down);
    EXPECT_EQ(menu.activeAction()->text(), "Refresh account list");
    // Going up skips the same two actions, so Return picks the plain account.
    QTest::keyClick(&menu, Qt::Key_Up);
    QTest::keyClick(&menu, Qt::Key_Return);
    EXPECT_EQ(chosen, QStringList{"plain@x.io"});
    EXPECT_FALSE(menu.isVisible());

    // The same menu opens again, and the list still holds the first pick.
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // Through the window, as the pointer does: the row lets the menu have the click.
    const QPoint onRow = menu.actionGeometry(menu.actions().at(0)).center();
    // A menu takes the pointer only once it moved from where the menu opened.
    QTest::mouseMove(menu.windowHandle(), menu.actionGeometry(menu.actions().at(1)).center());
    QTest::mouseMove(menu.windowHandle(), onRow);
    // Waits for the row to become active before clicking, as the pointer moves are handled through
    // the event loop.
    EXPECT_TRUE(testing::waitUntil([&] { return menu.activeAction() == menu.actions().at(0); }));
    QTest::mouseClick(menu.windowHandle(), Qt::LeftButton, {}, onRow);
    EXPECT_EQ(chosen, (QStringList{"plain@x.io", "dev@x.io"}));
}

} // namespace
} // namespace pelicarte
