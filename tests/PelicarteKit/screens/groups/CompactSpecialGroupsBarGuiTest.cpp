/*
 * Drives the compact chip bar of the sidebar, first through its two pure functions and then in a
 * real window. The GUI tests push session states into the sampling service, let the event loop
 * deliver them, and read the result back from chip texts, entry rows and the open group. A tap is
 * checked on two paths: the selection held by the sidebar, and the request sent over the window
 * event bus. Samples must be delivered before the bar is read, so the fixture's sampling helper
 * runs the event loop itself.
 */
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/groups/CompactDetachedRow.h"
#include "PelicarteKit/screens/groups/CompactSpecialGroupsBar.h"
#include "PelicarteKit/screens/groups/PseudoWorkspaceEntryRow.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"

#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/PaintCount.h"
#include "support/model/AppModelFixture.h"
#include "support/model/DetachedListing.h"
#include "support/model/SampledValues.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using ChipKind = PseudoWorkspaceKind;

TEST(CompactSpecialChipTapTest, ClosesOnASecondTapAndRoutesByTheTappedChipAlone) {
    // The expected overview depends on the tapped chip alone. Tapping In progress gives its
    // overview both from nothing open and from itself open, although the second tap clears the
    // selection. Detached, deputies and tags have no overview, so their taps route nowhere.
    struct Case {
        std::optional<ChipKind> current;
        ChipKind tapped;
        std::optional<ChipKind> next;
        std::optional<SidebarSelection> overview;
    };
    const QList<Case> cases{
        {std::nullopt, ChipKind::inProgress, ChipKind::inProgress,
         SidebarSelection::groupOverview(ChipKind::inProgress)},
        {ChipKind::inProgress, ChipKind::inProgress, std::nullopt,
         SidebarSelection::groupOverview(ChipKind::inProgress)},
        {ChipKind::inProgress, ChipKind::brokenConnections, ChipKind::brokenConnections,
         SidebarSelection::groupOverview(ChipKind::brokenConnections)},
        {std::nullopt, ChipKind::waitingForYou, ChipKind::waitingForYou,
         SidebarSelection::waitingForYouSummary()},
        {std::nullopt, ChipKind::detachedConversations, ChipKind::detachedConversations,
         std::nullopt},
        {ChipKind::deputies, ChipKind::deputies, std::nullopt, std::nullopt},
        {std::nullopt, ChipKind::tags, ChipKind::tags, std::nullopt},
        {std::nullopt, ChipKind::otherTerminals, ChipKind::otherTerminals,
         SidebarSelection::groupOverview(ChipKind::otherTerminals)},
    };
    for (const Case& tap : cases) {
        const CompactSpecialChipTapResult result =
            compactSpecialChipTapResult(tap.current, tap.tapped);
        EXPECT_EQ(result.nextSelection, tap.next) << int(tap.tapped);
        EXPECT_EQ(result.overviewSelection, tap.overview) << int(tap.tapped);
    }
}

// The two optional chips go in front of the fixed four, attention before rate limited. With counts
// of 2 and 1 the bar has six chips, and with empty counts just the four.
TEST(CompactSpecialChipTapTest, AttentionAndRateLimitedChipsShowOnlyWhenNotEmpty) {
    const auto kinds = [](const CompactSpecialGroupsBar::Counts& counts) {
        QList<ChipKind> list;
        for (const CompactSpecialGroupsBar::ChipEntry& chip :
             CompactSpecialGroupsBar::chipsFor(counts))
            list.append(chip.id);
        return list;
    };
    const QList<ChipKind> always{ChipKind::waitingForYou, ChipKind::inProgress,
                                 ChipKind::brokenConnections, ChipKind::detachedConversations};
    EXPECT_EQ(kinds({}), always);
    EXPECT_EQ(kinds({.rateLimited = 1}), QList<ChipKind>{ChipKind::rateLimited} + always);
    EXPECT_EQ(kinds({.attentionNeeded = 2, .rateLimited = 1}),
              (QList<ChipKind>{ChipKind::attentionNeeded, ChipKind::rateLimited} + always));
}

class CompactSpecialGroupsBarGuiTest : public ::testing::Test {
protected:
    // The server is saved before the sidebar is built, so the sidebar starts with it in place. The
    // window check is an EXPECT because a fatal ASSERT cannot be used in a constructor.
    CompactSpecialGroupsBarGuiTest() : model(fixture.make()) {
        server = testing::namedServer("chips");
        testing::saveServers(fixture.savedServersService(), {server});
        sidebar = new SidebarView(RootView::sidebarServices(model), bus, focus, {}, &window);
        auto* const layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sidebar);
        window.resize(300, 640);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Sets one session's state. Using the same name again replaces the earlier state, which is how
    // a test moves a session from one group to another. The event loop runs afterwards so that the
    // bar has caught up when this returns.
    void sample(const QString& name, AwaitingState state) {
        testing::SampledValues(fixture.statusSamplingService()).changeStates([&](auto& states) {
            states.insert({server.id, name, std::nullopt}, state);
        });
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
    CompactSpecialGroupsBar& bar() const { return sidebar->compactGroups(); }
    // Texts in bar order, for shown chips; a hidden chip must not turn up in this list.
    QStringList chipTexts() const {
        QStringList texts;
        for (const QPushButton* button : bar().shownChipButtons()) {
            EXPECT_TRUE(button->isVisible());
            texts << button->text();
        }
        return texts;
    }
    QStringList rowTexts() const {
        QStringList texts;
        for (const PseudoWorkspaceEntryRow* row : bar().entryRows())
            texts << row->displayName();
        return texts;
    }
    // Reads the selection back from the map carried as the signal's first argument. The index must
    // be below the spy's size.
    std::optional<SidebarSelection> routed(const QSignalSpy& spy, qsizetype index) const {
        return WindowRequestInfo::selection(spy.at(index).at(0).toMap());
    }

    // Declaration order matters: the model comes out of the fixture, so the fixture is declared
    // first. The window is declared after the bus and focus, so it is destroyed before them and
    // takes the sidebar with it.
    testing::AppModelFixture fixture;
    AppModel& model;
    Server server;
    WindowEventBus bus;
    WindowFocus focus;
    QWidget window;
    // Owned by the window through Qt parenting; don't delete it here.
    SidebarView* sidebar = nullptr;
};

TEST_F(CompactSpecialGroupsBarGuiTest, ChipsCountTheGroupsAndTapsOpenListsAndRoute) {
    EXPECT_EQ(chipTexts(), (QStringList{"Waiting", "In progress", "Broken", "Detached"}));
    // Two sessions awaiting a decision and one ready give Waiting 3, while Attention counts just
    // the two decisions. The busy one goes to In progress. A chip with a count of zero shows its
    // name without a number.
    sample("decide-1", AwaitingState::agentAwaitingDecision);
    sample("decide-2", AwaitingState::agentAwaitingDecision);
    sample("ready", AwaitingState::agentReady);
    sample("busy", AwaitingState::agentBusy);
    EXPECT_EQ(chipTexts(),
              (QStringList{"Attention  2", "Waiting  3", "In progress  1", "Broken", "Detached"}));
    EXPECT_EQ(bar().chipButton(ChipKind::attentionNeeded)->toolTip(), "Attention needed");
    EXPECT_FALSE(bar().openGroup()->isVisible());

    // The spy is attached before the first tap, so index 0 is the Waiting tap and index 1 the
    // Broken tap.
    QSignalSpy routes(&bus, &WindowEventBus::openSidebar);
    QTest::mouseClick(bar().chipButton(ChipKind::waitingForYou), Qt::LeftButton);
    EXPECT_EQ(sidebar->compactSpecialSelection, ChipKind::waitingForYou);
    ASSERT_TRUE(bar().openGroup()->isVisible());
    EXPECT_EQ(bar().openHeading()->text(), "Waiting for you");
    EXPECT_EQ(bar().openCount()->text(), "3");
    EXPECT_FALSE(bar().emptyHint()->isVisible());
    const QStringList waiting = rowTexts();
    ASSERT_EQ(waiting.size(), 3);
    // The ready session was sampled after the two decisions and is listed below them.
    EXPECT_EQ(waiting.last(),
              fixture.sessionLabels().displayLabel(server.id, "ready", std::nullopt, std::nullopt));
    ASSERT_EQ(routes.size(), 1);
    EXPECT_EQ(routed(routes, 0), SidebarSelection::waitingForYouSummary());
    QTest::qWait(20);
    testing::keepScreenshot(window.grab().toImage(), "sidebar-compact-groups-waiting");

    // Broken: its hint and no count; Detached routes nowhere; the open chip closes again.
    QTest::mouseClick(bar().chipButton(ChipKind::brokenConnections), Qt::LeftButton);
    EXPECT_EQ(bar().emptyHint()->text(), "Nothing's lost connection.");
    EXPECT_TRUE(bar().emptyHint()->isVisible());
    EXPECT_FALSE(bar().openCount()->isVisible());
    EXPECT_EQ(routed(routes, 1), SidebarSelection::groupOverview(ChipKind::brokenConnections));
    QTest::mouseClick(bar().chipButton(ChipKind::detachedConversations), Qt::LeftButton);
    // Still two: opening Detached changed the list but sent no request.
    EXPECT_EQ(routes.size(), 2);
    QTest::mouseClick(bar().chipButton(ChipKind::detachedConversations), Qt::LeftButton);
    EXPECT_FALSE(sidebar->compactSpecialSelection.has_value());
    EXPECT_FALSE(bar().openGroup()->isVisible());
}

// Every sample refreshes the open list; the detached rows and their footer show none of it.
TEST_F(CompactSpecialGroupsBarGuiTest, ASampleLeavesTheOpenDetachedListAsDrawn) {
    QList<DetachedConversationRef> roster;
    for (int index = 1; index <= 3; ++index) {
        KCRScriptParser::Entry entry;
        entry.sessionId = QStringLiteral("conv-%1").arg(index);
        entry.title = QStringLiteral("Conversation %1").arg(index);
        roster.append({server.id, entry});
    }
    // The list is opened before the roster arrives, so the rows are built while the group is
    // showing.
    QTest::mouseClick(bar().chipButton(ChipKind::detachedConversations), Qt::LeftButton);
    QTest::qWait(20);
    testing::listDetachedRoster(fixture.detachedConversationsService(), roster);
    QTest::qWait(20);
    QList<QWidget*> watched;
    for (CompactDetachedRow* const row : bar().findChildren<CompactDetachedRow*>()) {
        watched << row;
        for (QLabel* const label : row->findChildren<QLabel*>())
            watched << label;
    }
    // Guards against an empty watch list, with which the zero-paint check would pass without
    // testing anything. The refresh button is added afterwards so that it can't help reach the
    // minimum.
    ASSERT_GE(watched.size(), 3);
    watched << bar().findChild<QToolButton*>(QStringLiteral("compactDetachedRefresh"));
    testing::PaintCount paints;
    for (QWidget* const widget : watched)
        widget->installEventFilter(&paints);
    // Painting left over from opening the list has to die down first, or it would be blamed on the
    // sample.
    ASSERT_TRUE(testing::paintsFallQuiet({&paints}));

    sample("busy", AwaitingState::agentBusy);
    QTest::qWait(50);
    // Proves that the sample reached the bar; without this, zero paints could just mean that
    // nothing had happened.
    ASSERT_EQ(bar().chipButton(ChipKind::inProgress)->text(), "In progress  1");
    EXPECT_EQ(paints.paints, 0) << "a sample redrew the detached list";
}

TEST_F(CompactSpecialGroupsBarGuiTest, AVanishedChipKeepsItsSelectionAndItsListComesBack) {
    sample("decide", AwaitingState::agentAwaitingDecision);
    QTest::mouseClick(bar().chipButton(ChipKind::attentionNeeded), Qt::LeftButton);
    ASSERT_TRUE(bar().openGroup()->isVisible());

    // The sole deciding session turns busy, so the attention count falls from 1 to 0. Chip and
    // list hide, but the selection stays, and that is what lets the list reopen below without a
    // tap.
    sample("decide", AwaitingState::agentBusy);
    EXPECT_FALSE(bar().chipButton(ChipKind::attentionNeeded)->isVisible());
    EXPECT_FALSE(bar().openGroup()->isVisible());
    EXPECT_EQ(sidebar->compactSpecialSelection, ChipKind::attentionNeeded);

    sample("decide", AwaitingState::agentAwaitingDecision);
    EXPECT_TRUE(bar().openGroup()->isVisible());
    EXPECT_EQ(bar().openHeading()->text(), "Attention needed");
}

TEST_F(CompactSpecialGroupsBarGuiTest, ChipsAreReachedByTabAndPressedWithSpace) {
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    QPushButton* const first = bar().chipButton(ChipKind::waitingForYou);
    // Keyboard focus needs an active window, so activation is awaited before the chip is focused.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }));
    // No session has been sampled, so the optional chips are hidden and In progress is the next
    // stop after Waiting.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), bar().chipButton(ChipKind::inProgress));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(sidebar->compactSpecialSelection, ChipKind::inProgress);
}

} // namespace
} // namespace pelicarte
