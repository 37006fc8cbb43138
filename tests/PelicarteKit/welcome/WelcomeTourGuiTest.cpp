/*
 * Checks the tour dialog: its timed steps, buttons, keys, tab order, page texts and fade, and the
 * list of twelve steps behind it. The fixture opens one tour over an owner window with a zero fade
 * time, so a step is complete as soon as index() changes. Auto-advance runs on the manual clock,
 * whereas layout and the fade run in real time through QTest waits. Several tests turn on one
 * distinction: finishing or skipping stores that the tour was seen, other ways of closing it do
 * not.
 */
#include "../ui/ManualDelayedActions.h"

#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/preferences/ReduceMotionSetting.h"
#include "PelicarteKit/welcome/PelicarteOnboardingCopy.h"
#include "PelicarteKit/welcome/WelcomeTourContent.h"
#include "PelicarteKit/welcome/WelcomeTourView.h"

#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/model/AppModelFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace pelicarte {
namespace {

using std::chrono::milliseconds;

// The tour as a sheet of a main window, on a clock of the test's own, over a model whose
// standard defaults are a file of the test.
class WelcomeTourGuiTest : public ::testing::Test {
protected:
    WelcomeTourGuiTest() {
        owner.setWindowTitle("Pelicarte");
        owner.resize(1280, 800);
        owner.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
        fixture.make();
        // Steps change at once, as in every test but the transition's own.
        tour = new WelcomeTourView(fixture.preferencesAsking(), &owner, clock, milliseconds(0));
        // Both waits are needed before a test may press keys, because press() sends them to
        // whichever window has the focus.
        tour->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tour));
        tour->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(tour));
    }
    // The destructor body runs before any member is destroyed, so the tour goes while its owner,
    // clock and preferences still exist. Deleting a child also takes it off its parent, so the
    // owner does not delete it again.
    ~WelcomeTourGuiTest() override { delete tour; }

    // Looks at the written defaults and not at the live preferences, so it tells whether the flag
    // reached the store.
    bool seenStored() const {
        return fixture.writtenStandard()->value(Preferences::welcomeTourSeenKey).toBool();
    }
    // As the keyboard does: to the focused window, shortcuts first.
    void press(Qt::Key key) { QTest::keyClick(static_cast<QWidget*>(nullptr), key); }

    testing::AppModelFixture fixture;
    testing::ManualDelayedActions clock;
    QWidget owner;
    WelcomeTourView* tour = nullptr;
};

TEST_F(WelcomeTourGuiTest, LeftAloneWalksToTheLastStepAndStaysWithoutStoring) {
    EXPECT_EQ(tour->size(), QSize(720, 480));
    EXPECT_EQ(tour->windowModality(), Qt::WindowModal);
    EXPECT_EQ(tour->counterText(), "1 of 12");
    for (int step = 1; step < 12; ++step) {
        // Each step lasts 8000 ms. In the first pass index() is still 0 after 7999 ms and becomes
        // 1 on the next; after eleven passes it is 11, the last step.
        clock.advance(milliseconds(7999));
        EXPECT_EQ(tour->index(), step - 1);
        clock.advance(milliseconds(1));
        EXPECT_EQ(tour->index(), step);
    }
    // More than seven further intervals: the last step neither wraps round to the first nor closes
    // the sheet.
    clock.advance(milliseconds(60000));
    EXPECT_EQ(tour->counterText(), "12 of 12");
    EXPECT_TRUE(tour->isVisible());
    EXPECT_FALSE(seenStored());
}

TEST_F(WelcomeTourGuiTest, NextGivesTheNextStepItsFullTime) {
    clock.advance(milliseconds(3000));
    tour->primaryButton()->click();
    EXPECT_EQ(tour->index(), 1);
    // The click came 3000 ms into the first step. A timer left running would fire 5000 ms later,
    // so index 1 at 7999 ms shows that the step's time began afresh.
    clock.advance(milliseconds(7999));
    EXPECT_EQ(tour->index(), 1);
    clock.advance(milliseconds(1));
    EXPECT_EQ(tour->index(), 2);
}

TEST_F(WelcomeTourGuiTest, PreviousStepsBackAndTurnsAutoAdvanceOff) {
    // Three full intervals, index 0 to 3: far enough from both ends that going back is possible
    // and auto-advance would still have steps to take.
    clock.advance(milliseconds(3 * 8000));
    ASSERT_EQ(tour->index(), 3);
    tour->previousButton()->click();
    EXPECT_EQ(tour->index(), 2);
    EXPECT_FALSE(tour->autoplayToggle()->isChecked());
    clock.advance(milliseconds(60000));
    EXPECT_EQ(tour->index(), 2);
}

// Left does nothing on the first step, Escape nothing on the last; Return moves on, and on the
// last step finishes the tour.
TEST_F(WelcomeTourGuiTest, KeysFollowTheButtonsTheyBelongTo) {
    press(Qt::Key_Left);
    EXPECT_EQ(tour->index(), 0);
    EXPECT_FALSE(tour->previousButton()->isEnabled());
    for (int step = 1; step < 12; ++step) {
        press(Qt::Key_Return);
        EXPECT_EQ(tour->index(), step);
    }
    // Eleven presses of Return have led to index 11. Left goes back to 10 and the next Return
    // comes to the last step again without finishing the tour.
    press(Qt::Key_Left);
    EXPECT_EQ(tour->index(), 10);
    press(Qt::Key_Return);
    EXPECT_EQ(tour->primaryButton()->text(), "Done");
    EXPECT_FALSE(tour->skipButton()->isEnabled());
    // A QDialog rejects itself on Escape by default, so the tour has to keep the key from closing
    // it while Skip is disabled.
    press(Qt::Key_Escape);
    EXPECT_TRUE(tour->isVisible());
    EXPECT_FALSE(seenStored());

    press(Qt::Key_Return);
    EXPECT_FALSE(tour->isVisible());
    EXPECT_EQ(tour->result(), QDialog::Accepted);
    EXPECT_TRUE(seenStored());
    // Finishing must change the live preferences as well as the stored value, since code in the
    // same run asks the former.
    EXPECT_TRUE(fixture.preferences().hasSeenWelcomeTour());
}

TEST_F(WelcomeTourGuiTest, EscapeSkipsAndStores) {
    // Moves off the first step, so that skipping is tried in the middle of the tour.
    press(Qt::Key_Return);
    press(Qt::Key_Escape);
    EXPECT_FALSE(tour->isVisible());
    EXPECT_TRUE(seenStored());
}

TEST_F(WelcomeTourGuiTest, ClosingTheSheetOtherwiseStoresNothing) {
    // QDialog also takes this path when its window is closed, so closing the sheet that way does
    // not count as having seen the tour.
    tour->reject();
    EXPECT_FALSE(tour->isVisible());
    EXPECT_FALSE(seenStored());
}

TEST_F(WelcomeTourGuiTest, TabReachesEveryControlByName) {
    auto audit = testing::auditAccessibility(*tour);
    EXPECT_TRUE(audit.passed()) << audit.report();
    // On the first step the previous button is disabled and therefore missing from the order; one
    // step on it is enabled and has to appear.
    EXPECT_EQ(audit.tabOrder,
              (QList<QWidget*>{tour->autoplayToggle(), tour->skipButton(), tour->primaryButton()}));
    tour->primaryButton()->click();
    audit = testing::auditAccessibility(*tour);
    EXPECT_TRUE(audit.passed()) << audit.report();
    EXPECT_TRUE(audit.tabOrder.contains(tour->previousButton()));
}

// The last page says how Pelicarte comes into the applications menu, and its longer text still
// gets every line it wraps onto.
TEST_F(WelcomeTourGuiTest, TheLastPageShowsItsWholeText) {
    // index() counts from 0, so 11 is the twelfth page.
    while (tour->index() < 11)
        tour->advance();
    // Collects the labels afresh on each call, because a list kept from an earlier moment could
    // miss a label that has since been shown or hidden.
    const auto wrapped = [&] {
        QList<const QLabel*> labels;
        for (const QLabel* const label : tour->findChildren<QLabel*>())
            if (label->isVisible() && label->wordWrap())
                labels.append(label);
        return labels;
    };
    // A wrapped label needs heightForWidth() at its present width; anything lower cuts off lines.
    // With no labels at all this is true, but the search for the install command below then fails.
    const auto whole = [&] {
        const QList<const QLabel*> labels = wrapped();
        return std::all_of(labels.cbegin(), labels.cend(), [](const QLabel* label) {
            return label->height() >= label->heightForWidth(label->width());
        });
    };
    EXPECT_TRUE(QTest::qWaitFor(whole)) << "a text of the last page is cut";
    const QList<const QLabel*> labels = wrapped();
    EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* label) {
        return label->text().contains("cmake --install");
    }));
    testing::keepScreenshot(tour->grab().toImage(), QStringLiteral("welcome-tour-last-step"));
}

TEST_F(WelcomeTourGuiTest, ANewStepFadesInEasedUnlessMotionIsReduced) {
    EXPECT_EQ(tour->findChild<QPropertyAnimation*>(), nullptr) << "the first step just shows";
    for (const bool reduced : {false, true}) {
        // The temporary QSettings dies at the end of the statement and writes the value out, so it
        // is in place before the view is made.
        QSettings(QStringLiteral("Pelicarte"), QStringLiteral("Pelicarte"))
            .setValue(QLatin1String(ReduceMotionSetting::key), reduced);
        // No fade time is passed, unlike in the fixture, so this view runs with its default, which
        // is the 180 ms checked below.
        WelcomeTourView fading(fixture.preferencesAsking(), &owner, clock);
        fading.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fading));
        fading.advance();
        // Whether to fade is settled by the time advance() returns, so the animation is looked up
        // at once and the setting can be removed; left in place, it would carry over into later
        // tests.
        const auto* const fade = fading.findChild<QPropertyAnimation*>();
        QSettings(QStringLiteral("Pelicarte"), QStringLiteral("Pelicarte"))
            .remove(QLatin1String(ReduceMotionSetting::key));
        if (reduced) {
            EXPECT_EQ(fade, nullptr) << "reduce motion shows the step at once";
            continue;
        }
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->duration(), 180);
        EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::InOutQuad);
        EXPECT_EQ(fade->propertyName(), "opacity");
        testing::keepScreenshot(fading.grab().toImage(), QStringLiteral("welcome-tour-fading"));
        // The fade is over once no animation is left below the view. This wait takes real time but
        // does not move the test clock, so auto-advance cannot have gone past index 1.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !fading.findChild<QPropertyAnimation*>(); }));
        EXPECT_EQ(fading.index(), 1);
        testing::keepScreenshot(fading.grab().toImage(), QStringLiteral("welcome-tour-step-2"));
    }
}

TEST(WelcomeTourContent, TwelveStepsInTheirOrder) {
    const QList<WelcomeTourStep>& steps = WelcomeTourContent::steps();
    ASSERT_EQ(steps.size(), 12);
    // Ties the order of the illustration enum to the order of the steps: step 0 carries value 0,
    // step 11 value 11. Moving an entry in just one of them fails here.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(int(steps[i].illustration), i);
    EXPECT_EQ(steps[5].body, PelicarteOnboardingCopy::manyAssistantsTour());
    EXPECT_TRUE(steps[11].body.contains(" it's under Help → Guided Tour. Happy coding!"));
    // The applications menu lists Pelicarte only once it is installed: the page says how.
    EXPECT_TRUE(steps[11].body.startsWith("Once Pelicarte is installed (with cmake --install or "
                                          "from its .deb package), open it any time from your "
                                          "applications menu."));
    // Inside a focused terminal Ctrl+D ends the shell: the chords that work there are named too.
    EXPECT_TRUE(steps[9].body.startsWith("Press Ctrl+D anywhere (Ctrl+Shift+J inside a terminal)"));
    EXPECT_TRUE(steps[10].body.contains("press Ctrl+F (Ctrl+Shift+S inside a terminal) to search"));
}

} // namespace
} // namespace pelicarte
