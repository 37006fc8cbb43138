#include "PelicarteKit/shell/SessionKeyHandover.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace pelicarte {
namespace {

// A window with the terminal being left (focused) and the one opened, both stand-ins that keep
// what is typed at them; the opened one comes later than the keys, as a late route change does.
class SessionKeyHandoverGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* const layout = new QVBoxLayout(&window);
        layout->addWidget(left);
        layout->addWidget(opened);
        layout->addWidget(elsewhere);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        left->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return left->hasFocus(); }));
    }

    QWidget window;
    QLineEdit* left = new QLineEdit(&window);
    QLineEdit* opened = new QLineEdit(&window);
    QLineEdit* elsewhere = new QLineEdit(&window);
    SessionKeyHandover& handover = SessionKeyHandover::of(&window);
    const SessionIdentity leftSession{QUuid::createUuid(), QStringLiteral("left"), std::nullopt};
    const SessionIdentity openedSession{leftSession.serverId, QStringLiteral("opened"),
                                        std::nullopt};
};

TEST_F(SessionKeyHandoverGuiTest, KeysTypedBeforeTheOpenedTerminalComesReachItInOrder) {
    handover.holdFor(openedSession);
    QTest::keyClicks(left, QStringLiteral("ech"));
    QTest::keyClicks(elsewhere, QStringLiteral("o tok"));
    // The terminal being left taking the keyboard back hands nothing over.
    handover.arrived(leftSession, *left);
    QTest::keyClicks(left, QStringLiteral("-0208"));
    EXPECT_EQ(left->text(), QString());
    EXPECT_EQ(elsewhere->text(), QString());

    handover.arrived(openedSession, *opened);
    EXPECT_EQ(opened->text(), QStringLiteral("echo tok-0208"));
    EXPECT_FALSE(handover.holding());
    QTest::keyClicks(left, QStringLiteral("!"));
    EXPECT_EQ(left->text(), QStringLiteral("!"));
}

TEST_F(SessionKeyHandoverGuiTest, AClickAFailedOpenOrTheLimitDropsTheKeysOfASessionThatDidNotCome) {
    handover.holdFor(openedSession);
    QTest::keyClicks(left, QStringLiteral("lost"));
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_FALSE(handover.holding());
    handover.arrived(openedSession, *opened);
    EXPECT_EQ(opened->text(), QString());
    QTest::keyClicks(elsewhere, QStringLiteral("typed"));
    EXPECT_EQ(elsewhere->text(), QStringLiteral("typed"));

    handover.holdFor(openedSession);
    QTest::keyClicks(elsewhere, QStringLiteral("failed"));
    handover.cannotArrive(leftSession);
    EXPECT_TRUE(handover.holding());
    handover.cannotArrive(openedSession);
    EXPECT_FALSE(handover.holding());
    QTest::keyClicks(elsewhere, QStringLiteral("-again"));
    EXPECT_EQ(elsewhere->text(), QStringLiteral("typed-again"));

    handover.holdFor(openedSession);
    QTest::keyClicks(elsewhere, QStringLiteral("late"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !handover.holding(); },
        int(std::chrono::milliseconds(SessionKeyHandover::holdLimit).count()) + 2000));
    handover.arrived(openedSession, *opened);
    EXPECT_EQ(opened->text(), QString());
    EXPECT_EQ(elsewhere->text(), QStringLiteral("typed-again"));
}

} // namespace
} // namespace pelicarte
