/*
 * Checks that keys typed while a session is still opening are held back and then given to its
 * terminal. A test starts the hold with holdFor(), types into other widgets of the window and ends
 * the hold by an arrival, a click, typing in a text field, a failed open or the time limit. Plain
 * widgets that collect key text show where each key ended up. The handover object is shared by the
 * whole process, so each test finishes with nothing held.
 */
#include "PelicarteKit/shell/SessionKeyHandover.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace pelicarte {
namespace {

// A terminal's stand-in: it keeps the text of the keys it gets.
class KeptKeys : public QWidget {
public:
    using QWidget::QWidget;
    QString text() const { return m_text; }

protected:
    // Appends the text of each key that really reaches the widget, so held keys show up as missing
    // here.
    void keyPressEvent(QKeyEvent* event) override { m_text += event->text(); }

private:
    QString m_text;
};

// A window with the terminal being left (focused), the one opened and a text field; the opened
// terminal comes later than the keys, as a late route change does.
class SessionKeyHandoverGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* const layout = new QVBoxLayout(&window);
        layout->addWidget(left);
        layout->addWidget(opened);
        layout->addWidget(elsewhere);
        layout->addWidget(field);
        left->setFocusPolicy(Qt::StrongFocus);
        window.show();
        // The focus can be given for certain only in an active window, so this waits for
        // activation first and for the focus afterwards.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        left->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return left->hasFocus(); }));
    }

    // Declared before the widgets because it is their parent; it also deletes them.
    QWidget window;
    KeptKeys* left = new KeptKeys(&window);
    KeptKeys* opened = new KeptKeys(&window);
    KeptKeys* elsewhere = new KeptKeys(&window);
    QLineEdit* field = new QLineEdit(&window);
    SessionKeyHandover& handover = SessionKeyHandover::shared();
    const SessionIdentity leftSession{QUuid::createUuid(), QStringLiteral("left"), std::nullopt};
    // Same server as the session being left, so the two are told apart by name alone.
    const SessionIdentity openedSession{leftSession.serverId, QStringLiteral("opened"),
                                        std::nullopt};
};

TEST_F(SessionKeyHandoverGuiTest, KeysTypedBeforeTheOpenedTerminalComesReachItInOrder) {
    handover.holdFor(window, openedSession);
    QTest::keyClicks(left, QStringLiteral("ech"));
    // The hold covers the whole window: keys sent to another widget join the same queue, so "ech",
    // "o tok" and "-0208" come out as "echo tok-0208".
    QTest::keyClicks(elsewhere, QStringLiteral("o tok"));
    // The terminal being left taking the keyboard back hands nothing over.
    handover.arrived(leftSession, *left);
    QTest::keyClicks(left, QStringLiteral("-0208"));
    EXPECT_EQ(left->text(), QString());
    EXPECT_EQ(elsewhere->text(), QString());

    handover.arrived(openedSession, *opened);
    EXPECT_EQ(opened->text(), QStringLiteral("echo tok-0208"));
    EXPECT_FALSE(handover.holding());
    // With the hold over, keys go straight to the widget they are typed in again.
    QTest::keyClicks(left, QStringLiteral("!"));
    EXPECT_EQ(left->text(), QStringLiteral("!"));
}

TEST_F(SessionKeyHandoverGuiTest, AClickAFailedOpenOrTheLimitDropsTheKeysOfASessionThatDidNotCome) {
    handover.holdFor(window, openedSession);
    QTest::keyClicks(left, QStringLiteral("lost"));
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_FALSE(handover.holding());
    // The click has thrown the keys away, so even the right terminal arriving afterwards gets
    // nothing.
    handover.arrived(openedSession, *opened);
    EXPECT_EQ(opened->text(), QString());
    QTest::keyClicks(elsewhere, QStringLiteral("typed"));
    EXPECT_EQ(elsewhere->text(), QStringLiteral("typed"));

    handover.holdFor(window, openedSession);
    QTest::keyClicks(elsewhere, QStringLiteral("failed"));
    // Typing in a text field ends the hold at the first key, and that key still reaches the field.
    QTest::keyClicks(field, QStringLiteral("in a field"));
    EXPECT_EQ(field->text(), QStringLiteral("in a field"));
    EXPECT_FALSE(handover.holding());
    handover.holdFor(window, openedSession);
    // News of a different session's failure must leave the hold as it is.
    handover.cannotArrive(leftSession);
    EXPECT_TRUE(handover.holding());
    handover.cannotArrive(openedSession);
    EXPECT_FALSE(handover.holding());
    QTest::keyClicks(elsewhere, QStringLiteral("-again"));
    // "typed" and "-again" without "failed": dropped keys are not given back to the widget they
    // were typed in.
    EXPECT_EQ(elsewhere->text(), QStringLiteral("typed-again"));

    handover.holdFor(window, openedSession);
    QTest::keyClicks(elsewhere, QStringLiteral("late"));
    // Waits for the limit itself plus 2000 ms to spare, so a slow event loop does not fail the
    // test.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !handover.holding(); },
        int(std::chrono::milliseconds(SessionKeyHandover::holdLimit).count()) + 2000));
    handover.arrived(openedSession, *opened);
    EXPECT_EQ(opened->text(), QString());
    EXPECT_EQ(elsewhere->text(), QStringLiteral("typed-again"));
}

} // namespace
} // namespace pelicarte
