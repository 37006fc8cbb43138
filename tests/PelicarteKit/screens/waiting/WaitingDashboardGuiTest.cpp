/*
 * Exercises the dashboard, the workspace and group overviews, the detail routes and the card grid
 * on a model whose sessions are put in by hand. sample() publishes a roster with states and
 * fileIntoFirstWorkspace() fills a workspace; both then let the event loop run, so an open view
 * has caught up when they return. dashboard() and overview() put a new view into the one window
 * the fixture holds, which destroys the view shown before. Tests therefore change the model while
 * a view is open and compare its cards, by name and by identity, with what they were.
 */
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/mainwindow/DetailRouteView.h"
#include "PelicarteKit/screens/mainwindow/WaitingCardServices.h"
#include "PelicarteKit/screens/waiting/AdaptiveCardGrid.h"
#include "PelicarteKit/screens/waiting/FocusGameView.h"
#include "PelicarteKit/screens/waiting/NothingHereView.h"
#include "PelicarteKit/screens/waiting/ViewHeader.h"
#include "PelicarteKit/screens/waiting/ViewTestLook.h"
#include "PelicarteKit/screens/waiting/WaitingCard.h"
#include "PelicarteKit/screens/waiting/WaitingCardGrid.h"
#include "PelicarteKit/screens/waiting/WaitingCardsPage.h"
#include "PelicarteKit/screens/waiting/WaitingForYouSummaryView.h"
#include "PelicarteKit/screens/waiting/WorkspaceOverviewView.h"
#include "PelicarteKit/screens/workspaces/WorkspaceCanvasView.h"
#include "PelicarteKit/screens/workspaces/WorkspacesOverviewView.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/dispatch/GatewayAddress.h"

#include "fakes/FakeAIGateway.h"
#include "support/AccessibilityAudit.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace pelicarte {
namespace {

using Tab = WaitingForYouSummaryView::WaitingTab;
using Source = WorkspaceOverviewView::Source;

// The sessions here exist only in the model: tests write rosters, states and limits straight into
// its services. The gateway is a fake whose count of requests can be read.
class WaitingDashboardGuiTest : public ::testing::Test {
protected:
    // The gateway address and the sign-in come before fixture.make(), so the model starts with
    // both. Box has to be among the saved servers before sessions are listed for it.
    WaitingDashboardGuiTest() {
        fixture.seedStandard([this](QSettings& settings) {
            settings.setValue(GatewayAddress::settingKey, gateway.address());
        });
        fixture.gateway.signIn();
        model = &fixture.make();
        box = testing::namedServer(QStringLiteral("Box"));
        testing::saveServers(model->savedServersService(), {box});
    }

    // The limit is a flag beside the state, because a session can be waiting for a decision and be
    // rate limited at once.
    struct Sampled {
        QString name;
        AwaitingState state;
        bool rateLimited = false;
        qint64 minutesAgo = 1;
    };
    // Lists the sessions on Box with their states, as a sampler round would publish them.
    void sample(const QList<Sampled>& sessions) {
        // The call describes the whole roster: a session left out is gone afterwards, and
        // sample({}) empties the list. The views react in the settle() at the end, when roster,
        // limits and states all agree.
        QList<TmuxSession> listed;
        QHash<SessionStateKey, AwaitingState> states;
        QSet<SessionStateKey> limited;
        for (const Sampled& sampled : sessions) {
            TmuxSession session;
            session.name = sampled.name;
            // Unless a test sets a creation time, it is the same day-old moment in every call, so
            // sampling a name again means the same session. An entry in created turns it into a
            // new one.
            session.createdAt = created.value(sampled.name, fixture.now.addDays(-1));
            session.lastActivityAt = fixture.now.addSecs(-60 * sampled.minutesAgo);
            listed.append(session);
            const SessionStateKey key{box.id, sampled.name, std::nullopt};
            states.insert(key, sampled.state);
            if (sampled.rateLimited)
                limited.insert(key);
            // Noted before the roster is published, so a card made for the session finds its
            // screen text already there.
            model->statusSamplingService().noteScrollbackTail(key, QStringLiteral("screen of ") +
                                                                       sampled.name);
        }
        pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box.id, listed}});
        testing::SampledValues(model->statusSamplingService()).rateLimited(limited);
        testing::SampledValues(model->statusSamplingService()).states(states);
        settle();
    }
    // The first workspace files exactly these sessions of box, in this order.
    void fileIntoFirstWorkspace(const QStringList& names) {
        // Needs at least one workspace, as first() on an empty list is not allowed. Tests call
        // addWorkspace() just before and count on the new workspace standing at the front.
        QList<Workspace> list = model->workspaceList().workspaces().get();
        list.first().items.clear();
        for (const QString& name : names) {
            WorkspaceItem item;
            // Every call makes new item ids, even for sessions that were filed before. A card that
            // lives through a refiling is therefore matched by its session, not by its item.
            item.id = QUuid::createUuid();
            item.serverId = box.id;
            item.tmuxSessionName = name;
            item.cachedTitle = name;
            list.first().items.append(item);
        }
        model->workspaceListService().replaceWorkspaces(list);
        settle();
    }
    static void settle() {
        // Handling one event may post another, which a single pass need not reach, so a few rounds
        // are run. No time is waited for; work that takes real time needs qWaitFor.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    WaitingCardEnvironment environment() {
        WaitingCardEnvironment made = waitingCardServices(*model, bus);
        // Requests for a session window end here, so no second window opens and takes the focus
        // from the one under test.
        made.openWindow = [](const SessionWindowKey&) {};
        made.animated = false;
        return made;
    }
    // Assigning window deletes the previous one together with its view, so a reference from an
    // earlier call is dead after the next. The layout has no margins, which makes the view as
    // large as the given size.
    template <typename View> View& host(View* view, QSize size = {760, 600}) {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Pelicarte"));
        auto* const layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view->setParent(window.get());
        layout->addWidget(view);
        window->resize(size);
        window->show();
        // An ASSERT would not compile here, because it returns without a value and this function
        // has to return a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        return *view;
    }
    WaitingForYouSummaryView& dashboard(QSize size = {760, 600}) {
        return host(new WaitingForYouSummaryView(environment(),
                                                 {.groups = model->sessionGroups(),
                                                  .groupInputs = SessionGroupInputs::of(*model),
                                                  .preferences = model->preferences(),
                                                  .preferencesAsking = model->preferencesAsking(),
                                                  .focusRun = model->focusRun()}),
                    size);
    }
    WorkspaceOverviewView& overview(const Source& source) {
        return host(new WorkspaceOverviewView(source, environment(),
                                              {.groups = model->sessionGroups(),
                                               .workspaces = model->workspaceList(),
                                               .groupInputs = SessionGroupInputs::of(*model)}));
    }
    static QStringList cardNames(const WaitingCardsPage& page) {
        QStringList names;
        for (const WaitingCard* card : page.grid().cards())
            names << card->ref().sessionName;
        return names;
    }
    // A null server id is enough for the subtitle, which depends on the states alone.
    static SessionRef ref(const QString& name, std::optional<AwaitingState> state) {
        return {QUuid(), name, std::nullopt, state, std::nullopt};
    }

    // Members are destroyed from last to first, so the order matters: the window and its views go
    // before the bus and the model they refer to, and the gateway goes last.
    fakes::FakeAIGateway gateway;
    testing::AppModelFixture fixture;
    AppModel* model = nullptr;
    Server box;
    WindowEventBus bus;
    // Creation times by session name, read by sample(); a name without an entry gets the default.
    QHash<QString, QDateTime> created;
    std::unique_ptr<QWidget> window;
};

// ---- Dashboard ----

TEST_F(WaitingDashboardGuiTest, NothingWaitingShowsTheEmptyStateAndNoPicker) {
    WaitingForYouSummaryView& view = dashboard();
    // A picker has no use with nothing to pick from, so it stays hidden along with the grid, and
    // the empty state takes their place.
    EXPECT_FALSE(view.picker().isVisible());
    EXPECT_EQ(view.windowTitle(), "Waiting for you");
    EXPECT_EQ(view.gridPage().header().title(), "Waiting for you");
    EXPECT_EQ(view.gridPage().header().subtitle(), "Nothing needs you right now.");
    EXPECT_TRUE(view.gridPage().emptyState().isVisible());
    EXPECT_EQ(view.gridPage().emptyState().headline(), "All caught up");
    EXPECT_FALSE(view.gridPage().grid().isVisible());
}

TEST_F(WaitingDashboardGuiTest, SubtitleCountsBlockedAndIdleSessions) {
    const auto decision = AwaitingState::agentAwaitingDecision;
    const auto ready = AwaitingState::agentReady;
    const auto typing = AwaitingState::agentReadyUserTyping;
    // A session in which the user is typing counts as idle, so the first row has 1 blocked and 2
    // idle. A part whose count is zero is left out together with its comma.
    const struct {
        QList<SessionRef> waiting;
        QString subtitle;
    } cases[] = {
        {{ref("a", decision), ref("b", ready), ref("c", typing)},
         "3 sessions need your input — 1 blocked on a prompt, 2 idle and ready."},
        {{ref("a", ready)}, "1 session need your input — 1 idle and ready."},
        {{ref("a", decision), ref("b", decision)},
         "2 sessions need your input — 2 blocked on a prompt."},
        {{ref("a", ready), ref("b", typing)}, "2 sessions need your input — 2 idle and ready."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WaitingForYouSummaryView::subtitle(c.waiting), c.subtitle);
}

TEST_F(WaitingDashboardGuiTest, CardsStandInDecisionUsageLimitReadyOrder) {
    WaitingForYouSummaryView& view = dashboard();
    // Listed out of order on purpose. The kind comes before the age: decision leads although it
    // was last active 40 minutes ago. Among the ready ones the more recent stands first, 2 minutes
    // before 30, and the busy session has no card.
    sample({{"ready-old", AwaitingState::agentReady, false, 30},
            {"limit", AwaitingState::agentAwaitingDecision, true, 1},
            {"ready-new", AwaitingState::agentReadyUserTyping, false, 2},
            {"decision", AwaitingState::agentAwaitingDecision, false, 40},
            {"busy", AwaitingState::agentBusy, false, 1}});
    EXPECT_EQ(cardNames(view.gridPage()),
              (QStringList{"decision", "limit", "ready-new", "ready-old"}));
    // The rate-limited session still waits for a decision, so it is counted as blocked: decision
    // and limit make 2, the two ready ones the other 2.
    EXPECT_EQ(view.gridPage().header().subtitle(),
              "4 sessions need your input — 2 blocked on a prompt, 2 idle and ready.");
    EXPECT_TRUE(view.picker().isVisible());
    EXPECT_LE(view.picker().width(), 260);
    EXPECT_FALSE(view.gridPage().emptyState().isVisible());
    for (const WaitingCard* card : view.gridPage().grid().cards())
        EXPECT_FALSE(card->detailed());
}

TEST_F(WaitingDashboardGuiTest, ASampledStateAloneAddsAndRemovesCards) {
    WaitingForYouSummaryView& view = dashboard();
    sample({{"work", AwaitingState::agentBusy}, {"docs", AwaitingState::agentReady}});
    EXPECT_EQ(cardNames(view.gridPage()), QStringList{"docs"});

    // The roster stays as it is: only the sampled states move.
    const SessionStateKey work{box.id, "work", std::nullopt};
    const SessionStateKey docs{box.id, "docs", std::nullopt};
    // Swapping the two states has to swap the cards, so the page must follow the sampled states
    // and not just changes of the roster.
    testing::SampledValues(model->statusSamplingService())
        .states({{work, AwaitingState::agentAwaitingDecision}, {docs, AwaitingState::agentBusy}});
    settle();
    EXPECT_EQ(cardNames(view.gridPage()), QStringList{"work"});
}

TEST_F(WaitingDashboardGuiTest, ASessionRecreatedUnderItsNameGetsAFreshCard) {
    WaitingForYouSummaryView& view = dashboard();
    sample({{"work", AwaitingState::agentReady}});
    ASSERT_EQ(view.gridPage().grid().cards().size(), 1);
    // Turns null when the card is deleted, which tells a new card from the old one under the same
    // name.
    QPointer<WaitingCard> first = view.gridPage().grid().cards().first();
    first->setDraft(QStringLiteral("half a reply"));
    // A new sampled state keeps the card and its draft.
    sample({{"work", AwaitingState::agentReadyUserTyping}});
    ASSERT_EQ(view.gridPage().grid().cards().first(), first.data());
    EXPECT_EQ(first->draft(), "half a reply");

    // The creation time jumps from a day ago to 5 s ago. The name is the same but the session is
    // another, so half a reply meant for the old one must not be carried over.
    created.insert("work", fixture.now.addSecs(-5));
    sample({{"work", AwaitingState::agentReady}});
    ASSERT_EQ(view.gridPage().grid().cards().size(), 1);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(view.gridPage().grid().cards().first()->draft(), "");
}

TEST_F(WaitingDashboardGuiTest, FortySessionsAskForSummariesOnlyAsTheirCardsComeNear) {
    QList<Sampled> forty;
    // s00 was active 1 minute ago and s39 40 minutes ago, so the cards stand in the order of their
    // numbers and the last is far below a window 500 points high.
    for (int i = 0; i < 40; ++i)
        forty.append({QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')),
                      AwaitingState::agentReady, false, i + 1});
    sample(forty);
    WaitingForYouSummaryView& view = dashboard({700, 500});
    WaitingCardGrid& grid = view.gridPage().grid();
    // Counts the cards the grid has told to appear. Since a card asks for its summary at that
    // point, this is also the number of requests to expect.
    const auto appeared = [&] {
        int count = 0;
        for (const WaitingCard* card : grid.cards())
            count += grid.hasAppeared(card) ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return appeared() > 0; }));
    const int firstScreens = appeared();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.requests().size() >= firstScreens; }));
    // The wait above ends as soon as enough requests are in, so it cannot notice surplus ones.
    // These 100 ms give them time to arrive before the exact count.
    QTest::qWait(100);
    EXPECT_EQ(gateway.requests().size(), firstScreens);
    EXPECT_LT(firstScreens, 40);
    // The first cards are the ones on or near the screen.
    EXPECT_TRUE(grid.hasAppeared(grid.cards().first()));
    EXPECT_FALSE(grid.hasAppeared(grid.cards().last()));

    QScrollBar* const bar = view.gridPage().verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.hasAppeared(grid.cards().last()); }));
    // The count is taken anew in each try, because more cards can appear while the page settles at
    // its new place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.requests().size() >= appeared(); }));
    EXPECT_GT(gateway.requests().size(), firstScreens);
}

TEST_F(WaitingDashboardGuiTest, TheFocusTabStaysWhileTheListEmptiesAndIsMadeAnewEachTime) {
    WaitingForYouSummaryView& view = dashboard();
    sample({{"work", AwaitingState::agentReady}});
    QTest::mouseClick(&view.tabButton(Tab::focus), Qt::LeftButton);
    EXPECT_EQ(view.tab(), Tab::focus);
    // Held as a QPointer to tell a run that was kept from one that was deleted and replaced.
    QPointer<FocusGameView> run = view.focusRun();
    ASSERT_FALSE(run.isNull());
    EXPECT_TRUE(run->isVisible());

    // The last session leaves while the focus tab is open. The picker hides, but the tab must not
    // jump back to the grid, and the run must be the same object, or its progress would be lost.
    sample({});
    EXPECT_FALSE(view.picker().isVisible());
    EXPECT_EQ(view.tab(), Tab::focus);
    EXPECT_EQ(view.focusRun(), run.data());
    EXPECT_TRUE(run->isVisible());

    sample({{"work", AwaitingState::agentReady}});
    EXPECT_TRUE(view.picker().isVisible());
    EXPECT_TRUE(view.tabButton(Tab::focus).isChecked());
    QTest::mouseClick(&view.tabButton(Tab::grid), Qt::LeftButton);
    // Leaving the tab has deleted the run by the time the click returns, so coming back starts
    // with a new one.
    EXPECT_TRUE(run.isNull());
    EXPECT_TRUE(view.gridPage().isVisible());
    QTest::mouseClick(&view.tabButton(Tab::focus), Qt::LeftButton);
    EXPECT_NE(view.focusRun(), nullptr);
}

// ---- Workspace and group overview ----

TEST_F(WaitingDashboardGuiTest, OverviewSourcesListTitleAndHint) {
    sample({{"decision", AwaitingState::agentAwaitingDecision, false, 9},
            {"limit", AwaitingState::agentAwaitingDecision, true, 1},
            {"ready", AwaitingState::agentReady, false, 1},
            {"busy", AwaitingState::agentBusy, false, 1}});
    // The subtitle serves twice: for a group without sessions the same sentence is expected as the
    // hint of the empty state.
    struct Case {
        Source source;
        QString title;
        QStringList names;
        QString subtitle;
    };
    // limit waits for a decision too, but being rate limited it is listed under that group and not
    // under Attention needed. Waiting for you takes in both, and busy is in none of them.
    const QList<Case> cases{
        {Source::group(PseudoWorkspaceKind::waitingForYou),
         "Waiting for you",
         {"decision", "limit", "ready"},
         "3 terminals"},
        {Source::group(PseudoWorkspaceKind::attentionNeeded),
         "Attention needed",
         {"decision"},
         "1 terminal"},
        {Source::group(PseudoWorkspaceKind::rateLimited), "Rate limited", {"limit"}, "1 terminal"},
        {Source::group(PseudoWorkspaceKind::detachedConversations),
         "Detached conversations",
         {},
         "No detached conversations."},
        {Source::group(PseudoWorkspaceKind::tags), "Tags", {}, "No tagged sessions."},
    };
    for (const Case& c : cases) {
        // Each round replaces the window, so the view of the round before is gone and must not be
        // used any more.
        WorkspaceOverviewView& view = overview(c.source);
        EXPECT_EQ(view.title(), c.title);
        EXPECT_EQ(view.windowTitle(), c.title);
        EXPECT_EQ(cardNames(view.page()), c.names) << c.title.toStdString();
        EXPECT_EQ(view.page().header().subtitle(), c.subtitle);
        EXPECT_EQ(view.page().emptyState().isVisible(), c.names.isEmpty());
        if (c.names.isEmpty()) {
            EXPECT_EQ(view.page().emptyState().hint(), c.subtitle);
        }
    }
}

TEST_F(WaitingDashboardGuiTest, StarredSessionsListByPriority) {
    sample({{"two", AwaitingState::agentReady},
            {"none", AwaitingState::agentReady},
            {"one", AwaitingState::agentReady}});
    const auto star = [&](const QString& name, std::optional<qint64> priority) {
        StarredSession starred;
        starred.serverId = box.id;
        starred.tmuxSessionName = name;
        starred.starredAt = fixture.now;
        starred.priority = priority;
        return starred;
    };
    // Starred out of order and all at the same moment, so the priority alone can give the expected
    // order: 1, then 2, then the star without one.
    showStarred(fixture, {star("two", 2), star("none", std::nullopt), star("one", 1)});
    WorkspaceOverviewView& view = overview(Source::group(PseudoWorkspaceKind::starred));
    EXPECT_EQ(cardNames(view.page()), (QStringList{"one", "two", "none"}));
}

TEST_F(WaitingDashboardGuiTest, AWorkspaceOverviewCountsItsTerminalsAndSurvivesDeletion) {
    sample({{"a", AwaitingState::agentReady}, {"b", AwaitingState::agentBusy}});
    const QUuid id = model->workspaceListService().addWorkspace(QStringLiteral("Project"));
    fileIntoFirstWorkspace({"a"});
    WorkspaceOverviewView& view = overview(Source::workspace(id));
    EXPECT_EQ(view.title(), "Project");
    EXPECT_EQ(view.page().header().subtitle(), "1 terminal");
    // Files into the workspace while its overview is open, so the count and the cards must follow
    // without a new view. b is busy and still gets a card, because a workspace lists what is filed
    // in it.
    fileIntoFirstWorkspace({"a", "b"});
    EXPECT_EQ(view.page().header().subtitle(), "2 terminals");
    EXPECT_EQ(cardNames(view.page()), (QStringList{"a", "b"}));

    // The open view still refers to the deleted id. It has to fall back to a general title and the
    // empty state instead of keeping the old name and cards.
    model->workspaceListService().deleteWorkspace(id);
    settle();
    const QString hint = "This workspace has no terminals yet. Drag a session into it, or open "
                         "one from a server.";
    EXPECT_EQ(view.title(), "Workspace");
    EXPECT_EQ(view.page().header().title(), "Workspace");
    EXPECT_EQ(view.page().header().subtitle(), hint);
    EXPECT_TRUE(view.page().emptyState().isVisible());
    EXPECT_EQ(view.page().emptyState().hint(), hint);
    EXPECT_EQ(view.page().emptyState().headline(), "Nothing here yet");
}

// The grid makes, moves and deletes only the cards whose sessions came, moved or went: a reply
// typed into another card keeps its text, its focus and its card open.
TEST_F(WaitingDashboardGuiTest, ACardKeepsItsReplyWhileAnotherCardChanges) {
    sample({{"a", AwaitingState::agentReady},
            {"b", AwaitingState::agentReady},
            {"c", AwaitingState::agentReady}});
    const QUuid id = model->workspaceListService().addWorkspace(QStringLiteral("Project"));
    fileIntoFirstWorkspace({"b", "a"});
    WorkspaceOverviewView& view = overview(Source::workspace(id));
    // QApplication::focusWidget() gives null while no window of the application is active, so the
    // focus checks below would fail without this.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QPointer<WaitingCard> a = view.page().grid().cards().last();
    ASSERT_EQ(a->ref().sessionName, "a");
    // Text, focus and the open state are three things that a rebuilt card would lose, so all three
    // are set before the changes begin.
    a->setDraft(QStringLiteral("half a reply"));
    a->field().setFocus();
    a->togglePinned();
    const QPointer<WaitingCard> b = view.page().grid().cards().first();
    // The cases build on one another: each starts from the card order the one before has left, so
    // they cannot be reordered or run alone.
    const struct {
        const char* what;
        std::function<void()> change;
        QStringList cards;
    } cases[] = {
        {"b takes another state",
         [&] {
             // Edits one entry and leaves the others, whereas states() sets the whole map. The
             // card must be the same object with a new state, not a new card.
             testing::SampledValues(model->statusSamplingService()).changeStates([&](auto& states) {
                 states.insert({box.id, "b", std::nullopt}, AwaitingState::agentAwaitingDecision);
             });
             settle();
             EXPECT_EQ(view.page().grid().cards().first(), b.data());
             EXPECT_EQ(b->ref().state, AwaitingState::agentAwaitingDecision);
         },
         {"b", "a"}},
        {"c comes before a",
         [&] {
             fileIntoFirstWorkspace({"b", "c", "a"});
         },
         {"b", "c", "a"}},
        {"a moves to the front",
         [&] {
             // Here the watched card itself changes place, from last to first, and must still hold
             // the keyboard focus afterwards.
             fileIntoFirstWorkspace({"a", "b", "c"});
         },
         {"a", "b", "c"}},
        {"b goes",
         [&] {
             fileIntoFirstWorkspace({"a", "c"});
         },
         {"a", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(cardNames(view.page()), c.cards);
        // Fatal, because the checks after it dereference the card.
        ASSERT_FALSE(a.isNull());
        EXPECT_TRUE(view.page().grid().cards().contains(a.data()));
        EXPECT_EQ(a->draft(), "half a reply");
        EXPECT_EQ(QApplication::focusWidget(), &a->field());
        EXPECT_TRUE(a->expanded());
    }
    // Its session was taken out in the last case, so the card has to be deleted and not merely
    // hidden.
    EXPECT_TRUE(b.isNull());
}

TEST_F(WaitingDashboardGuiTest, SourcesCompareAndHashByCaseThenPayload) {
    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(Source::workspace(id), Source::workspace(id));
    EXPECT_NE(Source::workspace(id), Source::workspace(QUuid::createUuid()));
    EXPECT_NE(Source::group(PseudoWorkspaceKind::starred),
              Source::group(PseudoWorkspaceKind::tags));
    // The hash mixes in the case before the payload, 0 for a workspace and 1 for a group, in line
    // with the comparison: equal sources have equal hashes.
    EXPECT_EQ(qHash(Source::group(PseudoWorkspaceKind::starred)),
              qHashMulti(0, 1, int(PseudoWorkspaceKind::starred)));
    EXPECT_EQ(qHash(Source::workspace(id)), qHashMulti(0, 0, id));
}

TEST_F(WaitingDashboardGuiTest, TheRoutesShowTheirViews) {
    WindowFocus focus;
    const PaneContributions none;
    const QUuid id = model->workspaceListService().addWorkspace(QStringLiteral("Routed"));
    // Builds a route, reads the class of its content and drops the route again. The name is copied
    // into a QString, so nothing of the route is needed after the return.
    const auto shown = [&](const SidebarSelection& selection) {
        const DetailRouteView route(selection, *model, bus, focus, none);
        // An empty name matches any widget, and the search stops at direct children, so the result
        // is the routed view itself and not something inside it.
        const QWidget* const content =
            route.findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        return QString::fromLatin1(content->metaObject()->className());
    };
    EXPECT_EQ(shown(SidebarSelection::waitingForYouSummary()),
              "pelicarte::WaitingForYouSummaryView");
    EXPECT_EQ(shown(SidebarSelection::workspaceOverview(id)), "pelicarte::WorkspaceOverviewView");
    EXPECT_EQ(shown(SidebarSelection::groupOverview(PseudoWorkspaceKind::starred)),
              "pelicarte::WorkspaceOverviewView");
    EXPECT_EQ(shown(SidebarSelection::workspace(id)), "pelicarte::WorkspaceCanvasView");
    EXPECT_EQ(shown(SidebarSelection::allWorkspaces()), "pelicarte::WorkspacesOverviewView");
}

// ---- The grid ----

TEST_F(WaitingDashboardGuiTest, GridRowsAreAsTallAsTheirTallestCellWithCellsAtTheTop) {
    QWidget holder;
    auto* const grid = new AdaptiveCardGrid(AdaptiveCardGrid::waitingMetrics, &holder);
    QList<QWidget*> cells;
    for (const int height : {40, 90, 60, 30}) {
        auto* const cell = new QWidget(&holder);
        cell->setFixedHeight(height);
        cells.append(cell);
    }
    grid->setWidgets(cells);
    holder.resize(1000, 400);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    // Does the layout now, instead of when the posted layout request comes round.
    grid->activate();
    // Three columns of 324 at 1000 points.
    EXPECT_EQ(cells[0]->geometry(), QRect(0, 0, 324, 40));
    // The gap is 14: (1000 - 2 * 14) / 3 is 324, and the columns start at 0, 338 and 676. The
    // first row is 90 high after its tallest cell, so the second starts at 90 + 14 = 104, and 104
    // + 30 gives the full height of 134.
    EXPECT_EQ(cells[1]->geometry(), QRect(338, 0, 324, 90));
    EXPECT_EQ(cells[2]->geometry(), QRect(676, 0, 324, 60));
    EXPECT_EQ(cells[3]->geometry(), QRect(0, 104, 324, 30));
    EXPECT_EQ(grid->heightForWidth(1000), 134);
}

// Cells of height for width take their height at the cell width, and again after they change; a
// cell whose layout has none takes its size hint.
TEST_F(WaitingDashboardGuiTest, GridCellsTakeTheirHeightForTheCellWidth) {
    QWidget holder;
    auto* const grid = new AdaptiveCardGrid(AdaptiveCardGrid::waitingMetrics, &holder);
    const QString words = QStringLiteral("a word-wrapped line that needs more than one row ");
    auto* const label = new QLabel(words.repeated(3), &holder);
    label->setWordWrap(true);
    // The frame has a height for its width only through the wrapped label in its layout, while the
    // label above has one of its own. The grid has to handle both.
    auto* const framed = new QFrame(&holder);
    auto* const framedText = new QLabel(words, framed);
    framedText->setWordWrap(true);
    (new QVBoxLayout(framed))->addWidget(framedText);
    auto* const fixed = new QWidget(&holder);
    auto* const inner = new QWidget(fixed);
    inner->setFixedHeight(70);
    (new QVBoxLayout(fixed))->addWidget(inner);
    auto* const below = new QWidget(&holder);
    below->setFixedHeight(20);
    grid->setWidgets({label, framed, fixed, below});
    holder.resize(1000, 600);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    grid->activate();
    // The case rests on this: if the layout did have a height for width, the size hint would not
    // be what is tested.
    ASSERT_FALSE(fixed->layout()->hasHeightForWidth());
    EXPECT_EQ(label->height(), label->heightForWidth(324));
    EXPECT_EQ(framed->height(), framed->heightForWidth(324));
    EXPECT_EQ(fixed->height(), fixed->sizeHint().height());
    // Three columns fit, so the fourth cell opens the second row, 14 below the tallest of the
    // first three.
    EXPECT_EQ(below->y(), std::max({label->height(), framed->height(), fixed->height()}) + 14);

    // Four times the text makes the frame the tallest cell. The change posts a layout request,
    // which has to be delivered before activate(), or heights kept from the first pass could be
    // used again.
    framedText->setText(words.repeated(12));
    QCoreApplication::sendPostedEvents();
    grid->activate();
    EXPECT_GT(framed->height(), label->height());
    EXPECT_EQ(framed->height(), framed->heightForWidth(324));
    EXPECT_EQ(below->y(), framed->height() + 14);
    // The height of the first row, the gap of 14 and the 20 of the cell below.
    EXPECT_EQ(grid->heightForWidth(1000), framed->height() + 14 + 20);
}

// ---- Keyboard, accessibility, screenshots ----

TEST_F(WaitingDashboardGuiTest, TabWalksTheCardsInGridOrderAndTheAuditPasses) {
    sample({{"first", AwaitingState::agentAwaitingDecision},
            {"second", AwaitingState::agentReady, false, 2},
            {"third", AwaitingState::agentReady, false, 3}});
    WaitingForYouSummaryView& view = dashboard({1100, 700});
    const testing::AccessibilityAudit audit = testing::auditAccessibility(*window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    const QList<WaitingCard*> cards = view.gridPage().grid().cards();
    // Starts below the first index, so that the first card passes the comparison.
    int lastCard = -1;
    for (QWidget* control : audit.tabOrder) {
        // Finds the card a control sits in; controls outside the cards, such as the picker, match
        // none and are passed over. The index may repeat, since a card has several controls, but
        // it must not go back.
        for (int i = 0; i < cards.size(); ++i)
            if (cards[i]->isAncestorOf(control)) {
                EXPECT_GE(i, lastCard) << control->accessibleName().toStdString();
                lastCard = i;
            }
    }
    EXPECT_EQ(lastCard, 2);
}

TEST_F(WaitingDashboardGuiTest, Screenshots) {
    // One name looks like markup, so the pictures show whether names are drawn as plain text.
    sample({{"api-refactor", AwaitingState::agentAwaitingDecision, false, 3},
            {"docs", AwaitingState::agentAwaitingDecision, true, 12},
            {"<b>frontend</b>", AwaitingState::agentReady, false, 30}});
    // The view is made inside the lambda, so each call gives a new one in a new window.
    testing::shootLightAndDark(QStringLiteral("waiting-dashboard"), [&] {
        return &dashboard({1100, 700});
    });
    testing::shootLightAndDark(QStringLiteral("waiting-focus-tab"), [&]() -> QWidget* {
        WaitingForYouSummaryView& view = dashboard({1100, 700});
        view.setTab(Tab::focus);
        // The run is made by the switch of tabs, after host() has already settled, so its layout
        // needs rounds of its own before the picture. The window is returned here, not the view.
        settle();
        return window.get();
    });
    testing::shootLightAndDark(QStringLiteral("waiting-group-overview"), [&] {
        return &overview(Source::group(PseudoWorkspaceKind::attentionNeeded));
    });
    const QUuid project = model->workspaceListService().addWorkspace(QStringLiteral("Project"));
    for (const QString name : {"docs", "api-refactor", "<b>frontend</b>"}) {
        // The items carry no cached title, so the cards have to find their names by server and
        // session. addItem() takes the workspace's id, which spares this test the rule about the
        // first workspace.
        WorkspaceItem item;
        item.id = QUuid::createUuid();
        item.serverId = box.id;
        item.tmuxSessionName = name;
        model->workspaceListService().addItem(item, project);
    }
    testing::shootLightAndDark(QStringLiteral("waiting-workspace-overview"),
                               [&] { return &overview(Source::workspace(project)); });
    // Has to come last, because it empties the roster that the pictures above are taken from.
    sample({});
    testing::shootLightAndDark(QStringLiteral("waiting-dashboard-empty"),
                               [&] { return &dashboard(); });
}

} // namespace
} // namespace pelicarte
