/*
 * Runs the focus game's view against a model filled with sampled sessions and follows which
 * session it shows next. The fixture feeds sessions, states and screen texts into the model,
 * builds the view from the model's services, and the tests then press its controls or call its
 * methods. Data changed while the view is open is followed by a redraw or a settle before the
 * result is read. The streak lives in the preferences, so the tests set and read it there and not
 * on the view.
 */
#include "WaitingCardHarness.h"

#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/screens/waiting/FocusGameView.h"
#include "PelicarteKit/screens/waiting/WaitingCard.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"

#include "../pane/DarkPaletteScope.h"
#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/WaitUntil.h"
#include "support/model/SampledValues.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using testing::saveServers;
using testing::WaitingCardHarness;

class FocusGameViewGuiTest : public ::testing::Test {
protected:
    // These sessions need the user, in this order of recent activity (the first most recent).
    void needing(const QStringList& names) {
        QList<TmuxSession> sessions;
        QHash<SessionStateKey, AwaitingState> states;
        for (qsizetype i = 0; i < names.size(); ++i) {
            TmuxSession session = testing::listed(names[i]);
            // The first name gets now - 60 s, the second now - 120 s and so on, so the order of
            // the names is the order of the queue.
            session.lastActivityAt = h.fixture.now.addSecs(-60 * (i + 1));
            sessions.append(session);
            states.insert({h.box.id, names[i], std::nullopt}, AwaitingState::agentAwaitingDecision);
            // A question on the screen goes with the state; hiding until changed depends on this
            // text, which a test later replaces.
            h.setTail(h.ref(names[i], {}), QStringLiteral("Do you want to proceed? [y/n]\n"));
        }
        h.listSessions(sessions);
        testing::SampledValues(h.model->statusSamplingService()).states(states);
        WaitingCardHarness::settle();
    }
    FocusGameView& show() {
        view = std::make_unique<FocusGameView>(
            h.environment(),
            FocusGameView::Services{h.model->preferences(), h.model->preferencesAsking(),
                                    h.model->focusRun(), SessionGroupInputs::of(*h.model)});
        view->setWindowTitle(QStringLiteral("Focus run"));
        view->resize(720, 820);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        WaitingCardHarness::settle();
        return *view;
    }
    QString shown() const { return view->current() ? view->current()->sessionName : QString(); }
    qint64 streak() const { return h.model->preferences().focusStreak().get(); }
    void keep(const QString& name) {
        WaitingCardHarness::settle();
        testing::keepScreenshot(view->grab().toImage(), "focus-run-" + name);
    }

    // The game's streak at handled items, as the game itself counts them.
    void streakOf(int handled) {
        Preferences& preferences = h.model->preferencesService();
        preferences.resetFocusStreak();
        for (int item = 0; item < handled; ++item)
            preferences.extendFocusStreak();
    }

    WaitingCardHarness h;
    // Declared after the harness so that it is destroyed first: the view works with services of
    // the harness's model.
    std::unique_ptr<FocusGameView> view;
};

TEST_F(FocusGameViewGuiTest, AnEmptyQueueIsAllClearWithTheStreakOnlyAboveZero) {
    FocusGameView& run = show();
    EXPECT_TRUE(run.showingAllClear());
    EXPECT_FALSE(run.allClearStreak().isVisible());
    keep("all-clear");
    // The streak changes while the view is already open, so the all-clear text has to follow the
    // preference without being built again.
    streakOf(3);
    WaitingCardHarness::settle();
    EXPECT_TRUE(run.allClearStreak().isVisible());
    EXPECT_EQ(run.allClearStreak().text(), "3 handled this streak");
    keep("all-clear-streak");
}

TEST_F(FocusGameViewGuiTest, PositionBackAndSkip) {
    needing({"only"});
    FocusGameView& run = show();
    ASSERT_FALSE(run.showingAllClear());
    EXPECT_EQ(run.positionLabel().text(), "1 of 1");
    EXPECT_FALSE(run.backButton().isEnabled());
    ASSERT_TRUE(run.card());
    EXPECT_TRUE(run.card()->detailed());
    // Skipping the only session shows it again.
    run.skipButton().click();
    EXPECT_EQ(shown(), "only");

    // The listing is replaced under the open view. Skipping a puts it behind the others, so b is 1
    // of 5; stepping back shows a at its new place, 5 of 5.
    needing({"a", "b", "c", "d", "e"});
    run.redraw();
    EXPECT_EQ(shown(), "a");
    run.skip();
    EXPECT_EQ(shown(), "b");
    EXPECT_EQ(run.positionLabel().text(), "1 of 5");
    ASSERT_TRUE(run.backButton().isEnabled());
    run.backButton().click();
    EXPECT_EQ(shown(), "a");
    EXPECT_EQ(run.positionLabel().text(), "5 of 5");
    // Skip clears the step back: the head comes next.
    run.skip();
    EXPECT_EQ(shown(), "b");
    // Here a was skipped twice, yet the history must hold its id once.
    EXPECT_EQ(run.history().recentlyShown.count(h.ref("a", {}).id()), 1);
    keep("run");
}

TEST_F(FocusGameViewGuiTest, SkippingEveryoneBringsTheFirstBackFirst) {
    needing({"a", "b", "c"});
    FocusGameView& run = show();
    QStringList seen;
    // One step more than there are sessions: the fourth shows what the queue does once each has
    // been skipped.
    for (int i = 0; i < 4; ++i) {
        seen.append(shown());
        run.skip();
    }
    EXPECT_EQ(seen, QStringList({"a", "b", "c", "a"}));
}

TEST_F(FocusGameViewGuiTest, SnoozeAndHideLeaveTheQueueUntilTheirTime) {
    needing({"a", "b"});
    FocusGameView& run = show();
    run.snooze();
    EXPECT_EQ(shown(), "b");
    // With a snoozed and b hidden nothing is left to show, though both sessions still need the
    // user.
    run.hideUntilChanged();
    EXPECT_TRUE(run.showingAllClear());
    // New text on b's screen brings it back.
    h.setTail(h.ref("b", {}), QStringLiteral("Overwrite it? [y/n]\n"));
    run.redraw();
    EXPECT_EQ(shown(), "b");
    // An hour and a second ends the snooze of a, which then takes b's place. The view reads the
    // fixture's time, so no real waiting is needed.
    h.fixture.now = h.fixture.now.addSecs(3601);
    run.redraw();
    EXPECT_EQ(shown(), "a");
}

TEST_F(FocusGameViewGuiTest, TheStreakMenuAndResettingOnLeave) {
    needing({"a"});
    streakOf(2);
    FocusGameView& run = show();
    EXPECT_EQ(run.streakLabel().text(), "2");
    EXPECT_TRUE(run.resetNowAction().isVisible());
    // The menus open from the keyboard.
    run.streakMenuButton().setFocus();
    // Queued before the key press because a tool button's menu runs its own event loop: the key
    // click returns only once the menu closes, and this callback is what closes it.
    QTimer::singleShot(0, [&run] {
        QMenu* menu = run.streakMenuButton().menu();
        EXPECT_TRUE(menu->isVisible());
        menu->close();
    });
    QTest::keyClick(&run.streakMenuButton(), Qt::Key_Space);
    run.resetOnLeaveAction().trigger();
    EXPECT_TRUE(h.model->preferencesService().focusStreakResetsOnClose().get());

    // Leaving the run with the setting on resets; coming back starts a fresh history.
    run.hide();
    EXPECT_EQ(streak(), 0);
    // The second half is the counterpart: with the setting toggled off, hiding the view must leave
    // the 4 alone.
    streakOf(4);
    run.resetOnLeaveAction().trigger();
    EXPECT_FALSE(h.model->preferencesService().focusStreakResetsOnClose().get());
    run.show();
    run.hide();
    EXPECT_EQ(streak(), 4);
    run.show();
    WaitingCardHarness::settle();
    run.resetNowAction().trigger();
    EXPECT_EQ(streak(), 0);
    WaitingCardHarness::settle();
    EXPECT_FALSE(run.resetNowAction().isVisible());
}

TEST_F(FocusGameViewGuiTest, AFailedSendCountsNothingAndTheStreakOutlivesTheProgram) {
    // With no saved server the send has nowhere to go and fails, which is the outcome this test
    // needs.
    saveServers(h.model->savedServersService(), {});
    needing({"a"});
    streakOf(5);
    FocusGameView& run = show();
    ASSERT_TRUE(run.card());
    run.card()->send(QStringLiteral("go on"));
    ASSERT_TRUE(testing::waitUntil([&] { return run.card()->sendFailed(); }));
    EXPECT_EQ(streak(), 5);
    // The view goes before a second model is made from the same fixture, so the 5 read there comes
    // from stored preferences and not from anything on screen.
    view.reset();
    AppModel& again = h.fixture.make();
    EXPECT_EQ(again.preferences().focusStreak().get(), 5);
}

TEST_F(FocusGameViewGuiTest, KeyboardAndLooks) {
    needing({"a", "b"});
    streakOf(1);
    FocusGameView& run = show();
    const auto audit = testing::auditAccessibility(run);
    EXPECT_TRUE(audit.passed()) << audit.report();
    for (QWidget* control :
         {static_cast<QWidget*>(&run.streakMenuButton()), static_cast<QWidget*>(&run.skipButton()),
          static_cast<QWidget*>(&run.laterMenuButton())})
        EXPECT_TRUE(audit.tabOrder.contains(control)) << control->accessibleName().toStdString();
    keep("light");
    // The light view is dropped before the palette changes, so the next one is built under the
    // dark palette from the start.
    view.reset();
    const testing::DarkPaletteScope dark(true);
    show();
    keep("dark");
    // Publishing no states empties the queue, which turns the open view to its all-clear page.
    testing::SampledValues(h.model->statusSamplingService()).states({});
    view->redraw();
    keep("all-clear-dark");
}

} // namespace
} // namespace pelicarte
