/*
 * Drives one session window from outside, through the model's sampled states, the preference, the
 * typing bus, expand requests and its own buttons, and checks when it tucks itself to its toolbar
 * and when it opens again. Tests build the window with make(), change something, move the
 * hand-driven grace clock and read isCollapsed(). State changes are followed by a turn of the
 * event loop, because the window reacts only then. Further tests cover the toolbar's tint and
 * repaints, keyboard access, the actions offered to menus, and what showing and closing the window
 * leave in the model.
 */
#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/pane/StartupErrorBanner.h"
#include "PelicarteKit/screens/pane/TerminalPaneActions.h"
#include "PelicarteKit/screens/pane/TerminalPaneToolbar.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/screens/pane/TerminalThemeTarget.h"
#include "PelicarteKit/screens/sessionwindow/RecordingWindowOpening.h"
#include "PelicarteKit/screens/sessionwindow/SessionToolbarButton.h"
#include "PelicarteKit/screens/sessionwindow/SessionWindowContent.h"
#include "PelicarteKit/ui/CompressWindowAction.h"
#include "PelicarteKit/ui/FocusedValues.h"
#include "PelicarteKit/ui/ManualDelayedActions.h"
#include "PelicarteKit/ui/NewSessionAction.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/update/UpdateReadyModel.h"
#include "PelicarteKit/viewing/SessionViewing.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "support/OnboardingScreenshots.h"

#include "support/AccessibilityAudit.h"
#include "support/PaintCount.h"
#include "support/SuiteWindowManager.h"
#include "support/model/AppModelFixture.h"
#include "support/model/SampledValues.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using namespace std::chrono_literals;

// A session window's content over a model with no server (its pane starts and finds the server
// gone), shown on the test's X server, its grace measured on a clock the test moves.
class SessionWindowContentGuiTest : public ::testing::Test {
protected:
    // One window manager serves the whole suite. The tests need it ready before they can wait for
    // a window to be exposed.
    static void SetUpTestSuite() {
        s_windowManager = new testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
    }
    static void TearDownTestSuite() { delete s_windowManager; }

    // Only the model is made here. The window waits for make(), so a test can set a state or send
    // requests before it exists.
    SessionWindowContentGuiTest() { fixture.make(); }
    // Members are destroyed in reverse order, so opening, which the window was given, would go
    // before content. Resetting content first keeps the window from outliving it.
    ~SessionWindowContentGuiTest() override { content.reset(); }

    // With show false the window is built but stays hidden, for tests about what appearing itself
    // does. The assertion leaves only this helper, not the calling test.
    void make(bool show = true) {
        content = std::make_unique<SessionWindowContent>(
            key,
            SessionWindowContent::Services{terminalPaneServicesOf(fixture), contributions,
                                           fixture.sessionCreation()},
            opening,
            SessionWindowContent::Options{.graceTimers = &grace,
                                          .collapserTimers = &collapserTimers,
                                          .updateModel = &updateModel,
                                          .appStoreBuild = false});
        content->setGeometry(80, 80, 900, 600);
        if (show) {
            ASSERT_TRUE(testing::SuiteWindowManager::showExposed(*content));
        }
    }

    // No value removes the session's entry, which differs from any state the agent can report.
    void setState(std::optional<AwaitingState> state) {
        testing::SampledValues(fixture.statusSamplingService()).changeStates([&](auto& states) {
            if (state)
                states.insert(stateKey, *state);
            else
                states.remove(stateKey);
        });
        // The window reads its session's state when the turn's changes come.
        QCoreApplication::processEvents();
    }
    void hideWhileWorking(bool on) {
        fixture.preferencesAsking().setSwitch(Preferences::Switch::hideContentWhileWorking, on);
    }
    // Goes over the bus shared by the process with whatever pane id is given, so a test can also
    // speak for a pane that is not this window's.
    void typed(const QString& pane, QVariantMap info) {
        Q_EMIT AppEventBus::shared().terminalUserTyped(pane, info);
    }
    // True stands for a key that ends the input line, such as Enter, and false for one that leaves
    // text at the prompt.
    void typedInThisPane(bool clearsLine) {
        typed(key.id(), {{AppEventBus::userTypedClearsInputLineKey, clearsLine}});
    }
    void requestExpand() { fixture.sessionWindowsAsking().requestExpandSessionWindow(key); }
    void composing(bool on) { fixture.sessionViewingService().noteReplyComposing(key.id(), on); }
    // Working for the whole grace with the preference on: tucked.
    void workUntilTucked() {
        // The preference comes on before the work starts, so the full 15 seconds count from the
        // change to agentBusy.
        hideWhileWorking(true);
        setState(AwaitingState::agentBusy);
        grace.advance(15s);
        ASSERT_TRUE(content->isCollapsed());
    }

    static inline testing::SuiteWindowManager* s_windowManager = nullptr;
    testing::AppModelFixture fixture;
    // Nothing moves this clock but advance(), so a test can stand one millisecond short of the
    // grace. The collapser has a clock of its own, which advancing this one leaves alone.
    testing::ManualDelayedActions grace;
    testing::ManualDelayedActions collapserTimers;
    UpdateReadyModel updateModel;
    // Each test gets its own fixture and so a fresh random server id. Events on the shared bus
    // that carry an earlier test's id cannot match this window.
    const SessionWindowKey key{QUuid::createUuid(), QStringLiteral("api"), QStringLiteral("kc"),
                               QStringLiteral("Build")};
    // Must stay declared after key, since members are initialised in declaration order and this
    // one copies from it.
    const SessionStateKey stateKey{key.serverId, key.sessionName, key.socketName};
    // Nothing of other features in the window's pane.
    const PaneContributions contributions;
    // Null until make() runs.
    std::unique_ptr<SessionWindowContent> content;
    testing::RecordingWindowOpening opening;
};

TEST_F(SessionWindowContentGuiTest, WorkTucksTheWindowAfterFifteenSecondsNeverSooner) {
    make();
    hideWhileWorking(true);
    setState(AwaitingState::agentBusy);
    // 14,999 ms is the last moment before the limit, and the single millisecond after it makes
    // exactly 15 s.
    grace.advance(14'999ms);
    EXPECT_FALSE(content->isCollapsed());
    grace.advance(1ms);
    EXPECT_TRUE(content->isCollapsed());
    // Tucking hides the central widget while the window itself stays.
    EXPECT_FALSE(content->centralWidget()->isVisible());

    // The work ends: open again. Work that stops within the grace never tucks it.
    setState(AwaitingState::agentReady);
    EXPECT_FALSE(content->isCollapsed());
    setState(AwaitingState::agentBusy);
    // Busy for 10 s, then ready for 10 s. A timer left running from the busy part would be due 5 s
    // into the ready part and tuck an idle window.
    grace.advance(10s);
    setState(AwaitingState::agentReady);
    grace.advance(10s);
    EXPECT_FALSE(content->isCollapsed());
    // A new working period starts a new grace.
    setState(AwaitingState::agentBusy);
    // If the 10 s from the earlier working period were carried over, these 10 s would make 20 and
    // the window would be tucked already. It tucks at 10 + 5 instead.
    grace.advance(10s);
    EXPECT_FALSE(content->isCollapsed());
    grace.advance(5s);
    EXPECT_TRUE(content->isCollapsed());
}

TEST_F(SessionWindowContentGuiTest, WithThePreferenceOffOnlyTheUserTucksIt) {
    make();
    setState(AwaitingState::agentBusy);
    // Four times the grace, to show that time alone does nothing while the preference is off.
    grace.advance(60s);
    EXPECT_FALSE(content->isCollapsed());
    // The one button serves both directions, so its accessible name and tooltip have to change
    // with the state for a screen reader to announce what a press will do.
    EXPECT_EQ(content->collapseButton().accessibleName(), "Minimize");
    content->collapseButton().click();
    EXPECT_TRUE(content->isCollapsed());
    EXPECT_EQ(content->collapseButton().accessibleName(), "Expand");
    EXPECT_EQ(content->collapseButton().toolTip(), "Expand this window again");
    // The end of the working period clears the choice.
    setState(AwaitingState::agentReady);
    EXPECT_FALSE(content->isCollapsed());
}

TEST_F(SessionWindowContentGuiTest, AWindowThatAppearsWhileWorkingTucksFifteenSecondsLater) {
    hideWhileWorking(true);
    setState(AwaitingState::agentBusy);
    make(false);
    // Twice the grace passes while the window is hidden, and none of it counts. After show() the
    // full 14 + 1 seconds are still needed.
    grace.advance(30s);
    EXPECT_FALSE(content->isCollapsed());
    content->show();
    grace.advance(14s);
    EXPECT_FALSE(content->isCollapsed());
    grace.advance(1s);
    EXPECT_TRUE(content->isCollapsed());
}

TEST_F(SessionWindowContentGuiTest, ExpandHoldsTheWindowOpenUntilTheWorkEnds) {
    make();
    workUntilTucked();
    // The window is tucked, so this click expands it. The choice has to outlast the grace, or the
    // window would tuck again under the user.
    content->collapseButton().click();
    EXPECT_FALSE(content->isCollapsed());
    grace.advance(60s);
    EXPECT_FALSE(content->isCollapsed());
    // Ready and then busy again makes a new working period, which drops the hold and needs 15 s of
    // its own.
    setState(AwaitingState::agentReady);
    setState(AwaitingState::agentBusy);
    grace.advance(15s);
    EXPECT_TRUE(content->isCollapsed());
}

TEST_F(SessionWindowContentGuiTest, TypingOpensTheWindowAndEnterLetsItTuckAgain) {
    make();
    workUntilTucked();
    // The same socket and session names under another server id. Matching on the names alone would
    // open this window.
    typed(QUuid::createUuid().toString() + "|kc|api", {});
    // This pane's id with one character added, which a comparison by prefix would wrongly accept.
    typed(key.id() + "x", {{AppEventBus::userTypedClearsInputLineKey, false}});
    EXPECT_TRUE(content->isCollapsed()) << "another pane's typing";

    typedInThisPane(false);
    EXPECT_FALSE(content->isCollapsed());
    // Held open for the working period; the line ended with Enter, nothing else holds it.
    content->collapseButton().click();
    EXPECT_TRUE(content->isCollapsed());
    typedInThisPane(false);
    EXPECT_FALSE(content->isCollapsed());
    // A new working period drops both the hold that typing left and the tuck made by hand, so from
    // here only the text at the prompt counts.
    setState(AwaitingState::agentReady);
    setState(AwaitingState::agentBusy);
    typedInThisPane(false);
    grace.advance(15s);
    EXPECT_FALSE(content->isCollapsed()) << "typing at the prompt keeps it open";
    // The grace ran out while the text was held at the prompt. Once the line is cleared the window
    // therefore tucks at once, without the clock moving.
    typedInThisPane(true);
    EXPECT_TRUE(content->isCollapsed());
    // A value that is no Boolean counts as not clearing the line.
    typed(key.id(), {{AppEventBus::userTypedClearsInputLineKey, QStringLiteral("yes")}});
    // QVariant turns the string "yes" into true, so a plain toBool() would read this as a cleared
    // line and leave the window tucked. The type has to be checked first.
    EXPECT_FALSE(content->isCollapsed());
}

TEST_F(SessionWindowContentGuiTest, ComposingAReplyOpensTheWindowForAsLongAsItLasts) {
    make();
    workUntilTucked();
    composing(true);
    EXPECT_FALSE(content->isCollapsed());
    // Unlike a click on Expand, composing leaves no hold behind. The grace is already spent, so
    // the window tucks again at once.
    composing(false);
    EXPECT_TRUE(content->isCollapsed());
    // The agent's own "user typing" state holds it open too.
    setState(AwaitingState::agentReadyUserTyping);
    EXPECT_FALSE(content->isCollapsed());
}

TEST_F(SessionWindowContentGuiTest, OnlyExpandRequestsMadeAfterTheWindowAppearedCount) {
    // Both requests come before the window exists. Counted as new, they would hold it open and
    // workUntilTucked() would fail its assertion.
    requestExpand();
    requestExpand();
    make();
    workUntilTucked();
    // Another session's request changes the signal, and leaves this window alone.
    fixture.sessionWindowsAsking().requestExpandSessionWindow(
        {key.serverId, QStringLiteral("other"), key.socketName, std::nullopt});
    EXPECT_TRUE(content->isCollapsed());
    requestExpand();
    EXPECT_FALSE(content->isCollapsed());
    // Tucks by hand what the request opened, so that the next request has something to undo.
    content->collapseButton().click();
    EXPECT_TRUE(content->isCollapsed());
    // The same key as the last request. A repeat has to be noticed although nothing in it differs.
    requestExpand();
    EXPECT_FALSE(content->isCollapsed());
}

// Working is tinted only when tucked, a decision is orange tucked or open, and a ready agent is
// green. A plain shell and a session without a state have no tint.
TEST_F(SessionWindowContentGuiTest, TheHeaderTintFollowsTheAgent) {
    struct Case {
        bool collapsed;
        std::optional<AwaitingState> state;
        std::optional<QColor> tint;
    };
    // QColor compares 16-bit channels. An alpha given in 8 bits as 46 is about 0.1804 and would
    // not equal 0.18, so the expected colours are built from fractions.
    const QColor blue = QColor::fromRgbF(0, 122.0 / 255, 1, 0.18);
    const QColor orange = QColor::fromRgbF(1, 149.0 / 255, 0, 0.25);
    const QColor green = QColor::fromRgbF(52.0 / 255, 199.0 / 255, 89.0 / 255, 0.22);
    const Case cases[] = {
        {true, AwaitingState::agentBusy, blue},
        {false, AwaitingState::agentBusy, std::nullopt},
        {true, AwaitingState::agentAwaitingDecision, orange},
        {false, AwaitingState::agentAwaitingDecision, orange},
        {false, AwaitingState::agentReady, green},
        {true, AwaitingState::agentReadyUserTyping, green},
        {false, AwaitingState::shellAfterAgent, std::nullopt},
        {true, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SessionWindowContent::headerTint(c.collapsed, c.state), c.tint)
            << c.collapsed << " " << (c.state ? int(*c.state) : -1);
}

// The toolbar's pixels over the window's own background, looked at in the kept pictures.
TEST_F(SessionWindowContentGuiTest, TintedToolbarsShowTheirColour) {
    make();
    // The tint is translucent, so the colour to expect depends on the palette in use and is worked
    // out from it below.
    const QColor base = content->palette().color(QPalette::Window);
    struct Shot {
        const char* name;
        AwaitingState state;
        bool tuck;
        QColor colour;
        double opacity;
    };
    const Shot shots[] = {
        {"session-window-working-tucked", AwaitingState::agentBusy, true, QColor(0, 122, 255),
         0.18},
        {"session-window-decision", AwaitingState::agentAwaitingDecision, false,
         QColor(255, 149, 0), 0.25},
        {"session-window-ready", AwaitingState::agentReady, false, QColor(52, 199, 89), 0.22},
    };
    for (const Shot& shot : shots) {
        setState(shot.state);
        // All shots use one window, and the button toggles. It is pressed only when the window is
        // not yet as the shot wants it, since the change of state may already have opened it.
        if (shot.tuck && !content->isCollapsed())
            content->collapseButton().click();
        if (!shot.tuck && content->isCollapsed())
            content->collapseButton().click();
        // Lets queued layout and paint events run before the picture is taken.
        QApplication::processEvents();
        const QImage image = content->grab().toImage();
        testing::keepScreenshot(image, shot.name);
        // The sample, 60 right and 6 down from the toolbar's corner, must fall on bare toolbar, or
        // a control's own colour would be measured. It is in widget coordinates, which equal image
        // pixels at a device pixel ratio of 1.
        const QPoint sample = content->toolbar().geometry().topLeft() + QPoint(60, 6);
        const QColor seen = image.pixelColor(sample);
        // Ordinary alpha blending for one channel: 255 at opacity 0.25 over 239 gives 63.75 +
        // 179.25 = 243.
        auto mix = [&](int over, int under) {
            return qRound(over * shot.opacity + under * (1 - shot.opacity));
        };
        const QColor expected(mix(shot.colour.red(), base.red()),
                              mix(shot.colour.green(), base.green()),
                              mix(shot.colour.blue(), base.blue()));
        EXPECT_TRUE(testing::closeColour(seen, expected, 6))
            << shot.name << " " << seen.name().toStdString() << " "
            << expected.name().toStdString();
    }
}

// Counts the hover help set on a widget and every widget in it.
class HelpChanges : public QObject {
public:
    explicit HelpChanges(QWidget& root) { testing::filterTree(root, *this); }
    bool eventFilter(QObject*, QEvent* event) override {
        // The comparison adds 1 for a tooltip change and 0 for other events.
        changes += event->type() == QEvent::ToolTipChange;
        // False passes the event on, so counting does not change how the widgets behave.
        return false;
    }
    int changes = 0;
};

// Each key typed at a ready agent's prompt asks the window to look again: its tinted toolbar,
// unchanged, keeps its pixels and its controls their help and names.
TEST_F(SessionWindowContentGuiTest, TypingRepaintsNothingOfTheToolbar) {
    make();
    setState(AwaitingState::agentReady);
    testing::PaintCount paints;
    paints.countTree(content->toolbar());
    // The change to ready repaints the toolbar itself. That has to settle before the typing
    // starts, or its paints would be taken for the typing's.
    ASSERT_TRUE(testing::paintsFallQuiet({&paints}));
    // Made after the tint has settled, so only changes caused by the typing are counted.
    const HelpChanges help(content->toolbar());
    for (int typedKey = 0; typedKey < 5; ++typedKey) {
        typedInThisPane(false);
        // Runs the event loop between keys, so each key's deferred work is carried out by itself
        // instead of merging with the next.
        QTest::qWait(30);
    }
    EXPECT_EQ(paints.paints, 0);
    EXPECT_EQ(help.changes, 0);
}

TEST_F(SessionWindowContentGuiTest, WhileShownTheWindowIsPoppedOutAndSaved) {
    make(false);
    EXPECT_FALSE(
        fixture.sessionWindowsService().isPoppedOut(key.serverId, key.sessionName, key.socketName));
    // Showing is what registers the session, both as popped out and among the saved open windows.
    // Building the window has not done so.
    content->show();
    EXPECT_TRUE(
        fixture.sessionWindowsService().isPoppedOut(key.serverId, key.sessionName, key.socketName));
    EXPECT_TRUE(fixture.sessionWindows().hasOpenSessionWindow(key.serverId, key.sessionName,
                                                              key.socketName));
    // Destroying the window has to take back both entries, or the session would still count as
    // popped out with no window to show it.
    content.reset();
    EXPECT_FALSE(
        fixture.sessionWindowsService().isPoppedOut(key.serverId, key.sessionName, key.socketName));
    EXPECT_FALSE(fixture.sessionWindows().hasOpenSessionWindow(key.serverId, key.sessionName,
                                                               key.socketName));
}

TEST_F(SessionWindowContentGuiTest, CompressWindowIsOfferedOnlyWhileTheAgentWorks) {
    make();
    FocusedValues& values = FocusedValues::of(content.get());
    EXPECT_FALSE(values.value<CompressWindowActionKey>());
    setState(AwaitingState::agentBusy);
    // A copy taken while the agent works, kept to be performed after the work has ended.
    const std::optional<CompressWindowAction> compress = values.value<CompressWindowActionKey>();
    ASSERT_TRUE(compress);
    setState(AwaitingState::agentReady);
    EXPECT_FALSE(values.value<CompressWindowActionKey>());
    // An action kept from the working period checks again.
    compress->perform();
    // Had the old action tucked the window, it would now be collapsed with an idle agent.
    EXPECT_FALSE(content->isCollapsed());
    // A new working period offers the action again, and this time performing it tucks the window.
    setState(AwaitingState::agentBusy);
    values.value<CompressWindowActionKey>()->perform();
    EXPECT_TRUE(content->isCollapsed());
}

TEST_F(SessionWindowContentGuiTest, ShowInSidebarHandsTheSessionToAMainWindowAndCloses) {
    make();
    content->sidebarButton().click();
    // The target, title included, is left pending in the model for a main window to pick up. The
    // recorder opens none, so it is still there to read.
    EXPECT_EQ(fixture.sessionWindowsService().pendingSidebarSession().get(),
              (SessionNavigationTarget{key.serverId, key.sessionName, key.socketName, key.title}));
    EXPECT_EQ(opening.mainWindows, 1);
    EXPECT_FALSE(content->isVisible());
}

TEST_F(SessionWindowContentGuiTest, NewSessionWithoutServersDoesNothing) {
    make();
    content->triggerNewSessionInOwnWindow();
    // A request made later from the event loop would have time to arrive before the list is
    // checked.
    QTest::qWait(50);
    EXPECT_TRUE(opening.sessions.isEmpty());
}

TEST_F(SessionWindowContentGuiTest, TheKeyboardReachesAndPressesEveryToolbarControl) {
    make();
    content->setWindowTitle("api");
    // The audit runs with the window open, because tucking takes most of the pane's buttons away.
    const auto audit = testing::auditAccessibility(*content);
    EXPECT_TRUE(audit.passed()) << audit.report();
    EXPECT_TRUE(audit.tabOrder.contains(&content->sidebarButton()));
    EXPECT_TRUE(audit.tabOrder.contains(&content->collapseButton()));
    // "Next session" too, once it has somewhere to go; with no other session it is disabled.
    const TerminalPaneToolbar& paneButtons = content->pane().toolbar();
    EXPECT_FALSE(paneButtons.nextButton().isEnabled());
    for (QToolButton* button : {&paneButtons.titleButton(), &paneButtons.favoriteButton(),
                                &paneButtons.openInTerminalButton(), &paneButtons.steerButton(),
                                &paneButtons.dictateButton(), &paneButtons.promptsButton(),
                                &paneButtons.readingButton(), &paneButtons.overflowButton()})
        EXPECT_TRUE(audit.tabOrder.contains(button)) << button->objectName().toStdString();

    SessionToolbarButton& collapse = content->collapseButton();
    collapse.setFocus(Qt::TabFocusReason);
    // Return, Space and Enter take turns: tuck, open, tuck. Each wait expects the opposite of the
    // state before it, so a key that does nothing times out.
    QTest::keyClick(&collapse, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return content->isCollapsed(); }, 1000));
    QTest::keyClick(&collapse, Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !content->isCollapsed(); }, 1000));
    QTest::keyClick(&collapse, Qt::Key_Enter);
    EXPECT_TRUE(QTest::qWaitFor([&] { return content->isCollapsed(); }, 1000));
}

// The pane fills the window, its buttons stand in the window's toolbar, and it offers the menus
// its actions, its theme target and New Session on the window it is shown in.
TEST_F(SessionWindowContentGuiTest, ThePaneFillsTheWindowAndOffersItsActions) {
    make();
    TerminalPaneView& pane = content->pane();
    // As the central widget, the pane is what tucking hides.
    EXPECT_EQ(content->centralWidget(), &pane);
    EXPECT_TRUE(content->toolbar().isAncestorOf(&pane.toolbar()));
    EXPECT_TRUE(pane.toolbar().readingButton().isVisible());
    const FocusedValues& values = FocusedValues::of(content.get());
    ASSERT_TRUE(values.value<TerminalPaneActionsKey>());
    // The menus act on the pane named here, so it has to be this window's own session.
    EXPECT_EQ(values.value<TerminalPaneActionsKey>()->paneId, key.id());
    ASSERT_TRUE(values.value<TerminalThemeTargetKey>());
    EXPECT_EQ(values.value<TerminalThemeTargetKey>()->paneId, key.id());
    EXPECT_TRUE(values.value<NewSessionActionKey>());
    // The title follows the pane's live title.
    pane.sessionModel().updateLiveTitle(QStringLiteral("Refactor the parser"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return content->windowTitle().contains(QLatin1String("Refactor the parser")); },
        2000))
        << content->windowTitle().toStdString();
}

// Tucked, the window keeps its toolbar with the pane's "Next session" alone, and the pane stays
// in place: it is still the window's terminal, and comes back whole.
TEST_F(SessionWindowContentGuiTest, TuckingLeavesNextSessionAloneAndKeepsThePane) {
    make();
    TerminalPaneView& pane = content->pane();
    // Remembered before tucking, to prove at the end that the same buttons are back in the same
    // order.
    const QList<QWidget*> open = pane.toolbar().shownItems();
    content->collapseButton().click();
    ASSERT_TRUE(content->isCollapsed());
    EXPECT_TRUE(pane.hideWhileWorkingCollapsed().get());
    // The toolbar may drop its other buttons a little after isCollapsed() turns true, so the list
    // is polled.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return pane.toolbar().shownItems() == QList<QWidget*>{&pane.toolbar().nextButton()};
        },
        2000));
    EXPECT_TRUE(pane.toolbar().nextButton().isVisible());
    EXPECT_FALSE(pane.isVisible());
    // Although the pane is hidden, the window still reports its session as the focused one.
    EXPECT_EQ(content->windowFocus().sessionName().get(), key.sessionName);
    testing::keepScreenshot(content->grab().toImage(), "session-window-tucked-pane");

    content->collapseButton().click();
    ASSERT_FALSE(content->isCollapsed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.toolbar().shownItems() == open; }, 2000));
    EXPECT_TRUE(pane.isVisible());
}

// The start-up error's Back leaves the pane, which closes the window.
TEST_F(SessionWindowContentGuiTest, BackOnTheStartupErrorClosesTheWindow) {
    make();
    // With no server in the model the pane's start fails by itself, and this waits for the banner
    // that says so.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return content->pane().startupErrorBanner().isVisible(); }, 5000));
    auto* const back = content->findChild<QPushButton*>(QStringLiteral("startupErrorBack"));
    ASSERT_TRUE(back);
    // Pressed from the keyboard, which also shows that the button answers to Space.
    back->setFocus(Qt::TabFocusReason);
    QTest::keyClick(back, Qt::Key_Space);
    EXPECT_FALSE(content->isVisible());
}

} // namespace
} // namespace pelicarte
