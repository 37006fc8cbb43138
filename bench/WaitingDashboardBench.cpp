// The waiting dashboard and the workspace canvas: a publication for 100 waiting sessions (one of
// them changed state) updates the dashboard, target under 16 ms on the GUI thread, moving or
// resizing no unchanged card ("cardsMoved" counts the cards one update moved or resized); a
// workspace overview of 100 cards builds only the card of a session that came; and a
// workspace of 1,000 terminals shows its first screen, target under 50 ms, with row cards made
// only for the band near the visible part ("rowCards"); a sample of one of its sessions reads
// again only that session's row card ("rowCardsRead").
#include "EphemeralModel.h"
#include "OffscreenBenchMain.h"
#include "PublicationBench.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/mainwindow/DetailRouteView.h"
#include "PelicarteKit/screens/mainwindow/WaitingCardServices.h"
#include "PelicarteKit/screens/waiting/WaitingCard.h"
#include "PelicarteKit/screens/waiting/WaitingCardGrid.h"
#include "PelicarteKit/screens/waiting/WaitingCardsPage.h"
#include "PelicarteKit/screens/waiting/WaitingForYouSummaryView.h"
#include "PelicarteKit/screens/waiting/WorkspaceOverviewView.h"
#include "PelicarteKit/screens/workspaces/TerminalRowList.h"
#include "PelicarteKit/screens/workspaces/WorkspaceCanvasView.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

namespace {

using namespace pelicarte;

// Sets the number of cards in both card benchmarks. The overview lists one session more than this
// and keeps it out of the workspace at first.
constexpr int dashboardBenchSessions = 100;
constexpr int canvasBenchItems = 1000;

// Counts the cards that were moved or resized.
class CardMoves : public QObject {
public:
    // Returns false so that the card still handles its event; the filter only watches. The events
    // are those sent to a card itself, not to its children, as the filter is installed on the
    // cards alone.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            moved.insert(watched);
        return false;
    }
    // A set, so a card that is both moved and resized in one update counts once. It keeps growing
    // until it's cleared, which has to happen before each change that is to be counted.
    QSet<QObject*> moved;
};

void dashboardUpdatesOnAPublication(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    const Server server = benchServer();
    model->savedServersService().replaceServers({server});
    QList<TmuxSession> listed;
    QList<SessionStateKey> keys;
    QHash<SessionStateKey, AwaitingState> states;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Session i was last active i + 1 minutes ago, from 1 minute for agent-000 to 100 minutes for
    // agent-099, so no two share an activity time. The padded numbers make the names sort in the
    // same order as i. Each third session, from agent-000 on, awaits a decision and the rest are
    // ready.
    for (int i = 0; i < dashboardBenchSessions; ++i) {
        TmuxSession session;
        session.name = QStringLiteral("agent-%1").arg(i, 3, 10, QLatin1Char('0'));
        session.createdAt = now.addDays(-1);
        session.lastActivityAt = now.addSecs(-60 * (i + 1));
        listed.append(session);
        keys.append({server.id, session.name, std::nullopt});
        states.insert(keys.last(),
                      i % 3 ? AwaitingState::agentReady : AwaitingState::agentAwaitingDecision);
    }
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {{server.id, listed}});
    testing::SampledValues(model->statusSamplingService()).states(states);
    // Declared before the view, so it outlives the view that works with it.
    WindowEventBus bus;
    WaitingCardEnvironment environment = waitingCardServices(*model, bus);
    // With animation on, cards could still be moving after the update that caused it, and their
    // moves would be counted in a later round.
    environment.animated = false;
    WaitingForYouSummaryView view(environment, {.groups = model->sessionGroups(),
                                                .groupInputs = SessionGroupInputs::of(*model),
                                                .preferences = model->preferences(),
                                                .preferencesAsking = model->preferencesAsking(),
                                                .focusRun = model->focusRun()});
    view.resize(1200, 900);
    view.show();
    // Showing the view queues layout and paint work, and handling that can queue more. The second
    // turn takes up what the first left, so the cards stand in place before counting begins.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    CardMoves moves;
    // Installed only now, so the cards' first placement isn't counted. A card made later would not
    // be watched; here the set of sessions stays the same.
    for (WaitingCard* card : view.gridPage().grid().cards())
        card->installEventFilter(&moves);
    qsizetype moved = 0;
    // A ready session starts typing: it keeps its place, its card takes the new state.
    timePublications(
        state, view,
        [&](int round) {
            moves.moved.clear();
            // Picks indices 1, 4, 7 and so on up to 88, which all began as ready and never as
            // awaiting a decision. Round 30 comes back to index 1 and turns it from typing to
            // ready again, so each round changes exactly one session's state.
            SessionStateKey& key = keys[1 + 3 * (round % 30)];
            states[key] = states[key] == AwaitingState::agentReady
                              ? AwaitingState::agentReadyUserTyping
                              : AwaitingState::agentReady;
        },
        [&](int) {
            // The whole map is published although one entry differs. Finding out which card that
            // concerns is part of the work measured here.
            testing::SampledValues(model->statusSamplingService()).states(states);
            QCoreApplication::processEvents();
            // Has to follow the event loop's turn, since moves that a layout makes arrive only
            // then.
            moved += moves.moved.size();
        });
    // moved is a sum over all rounds, and kAvgIterations divides it by the number of iterations:
    // 50 moves in 100 iterations show as 0.5.
    state.counters["cardsMoved"] =
        benchmark::Counter(static_cast<double>(moved), benchmark::Counter::kAvgIterations);
    state.counters["cards"] = static_cast<double>(view.gridPage().grid().cards().size());
}
BENCHMARK(dashboardUpdatesOnAPublication)->Unit(benchmark::kMillisecond);

// A workspace overview of 100 cards follows one session's change: each round one session takes
// another state, then a session is filed into the workspace and taken out again. Counts the cards
// one change built ("cardsBuilt") and the cards it moved or resized that neither came nor went
// ("cardsMoved").
void overviewFollowsOneSessionsChange(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    const Server server = benchServer();
    model->savedServersService().replaceServers({server});
    QList<TmuxSession> listed;
    QHash<SessionStateKey, AwaitingState> states;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The workspace has to exist before the loop below, which files items into it by this id.
    const QUuid workspace = model->workspaceListService().addWorkspace(QStringLiteral("Agents"));
    // Runs one past the constant, so 101 sessions are listed, agent-000 to agent-100.
    for (int i = 0; i <= dashboardBenchSessions; ++i) {
        TmuxSession session;
        session.name = QStringLiteral("agent-%1").arg(i, 3, 10, QLatin1Char('0'));
        session.createdAt = now.addDays(-1);
        listed.append(session);
        states.insert({server.id, session.name, std::nullopt}, AwaitingState::agentReady);
        // The last session is listed and has a state but gets no item. When it's filed later, the
        // overview has to build just its card, without waiting for the session to become known.
        if (i == dashboardBenchSessions)
            break;
        WorkspaceItem item;
        item.id = QUuid::createUuid();
        item.serverId = server.id;
        item.tmuxSessionName = session.name;
        model->workspaceListService().addItem(item, workspace);
    }
    testing::listSessions(model->sessionDirectoryService(), {{server.id, listed}});
    testing::SampledValues(model->statusSamplingService()).states(states);
    WindowEventBus bus;
    WaitingCardEnvironment environment = waitingCardServices(*model, bus);
    environment.animated = false;
    WorkspaceOverviewView view(WorkspaceOverviewView::Source::workspace(workspace), environment,
                               {.groups = model->sessionGroups(),
                                .workspaces = model->workspaceList(),
                                .groupInputs = SessionGroupInputs::of(*model)});
    view.resize(1200, 900);
    view.show();
    // Lets the first layout settle before the baseline is taken. Cards built or moved after that
    // would be charged to the first change.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();

    // Cards are told apart by their pointers. The set makes looking one up cheap, which the
    // comparison in follow() does for each card.
    const auto shownCards = [&] {
        const QList<WaitingCard*> cards = view.page().grid().cards();
        return QSet<WaitingCard*>(cards.cbegin(), cards.cend());
    };
    // The cards as they stood after the previous change. follow() compares with this and then
    // replaces it.
    QSet<WaitingCard*> shown = shownCards();
    CardMoves moves;
    for (WaitingCard* card : std::as_const(shown))
        card->installEventFilter(&moves);
    qsizetype built = 0;
    qsizetype moved = 0;
    qsizetype changes = 0;
    // Makes one change, lets the event loop settle and compares the cards shown before and after.
    // The timed loop calls it without pausing, so this bookkeeping is part of the reported time
    // too.
    const auto follow = [&](const std::function<void()>& change) {
        moves.moved.clear();
        change();
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        const QSet<WaitingCard*> after = shownCards();
        // A card that wasn't shown before this change counts as built. It's watched from here on,
        // so its own first placement raises no count, and a later move of it does.
        for (WaitingCard* card : after)
            if (!shown.contains(card)) {
                ++built;
                card->installEventFilter(&moves);
            }
        // A card counts as moved only if it was shown both before and after, which leaves out one
        // that came or went. The pointers are only compared and never followed, because a card
        // taken out may be deleted by now.
        for (QObject* card : std::as_const(moves.moved))
            moved += shown.contains(static_cast<WaitingCard*>(card)) &&
                             after.contains(static_cast<WaitingCard*>(card))
                         ? 1
                         : 0;
        shown = after;
        ++changes;
    };
    // agent-100, the one session that isn't in the workspace.
    const QString extra = listed.last().name;
    // One iteration makes three changes: a state, a filing and a removal. It ends with the same
    // 100 items it began with, so the iterations can be compared.
    for (auto _ : state) {
        follow([&] {
            // changes has grown by three since the last state change, so the indices go 0, 3, 6 up
            // to 99, then 2, 5 and so on. As 3 and 100 share no factor, all 100 sessions get a
            // turn before one comes again and goes back to ready.
            const SessionStateKey key{server.id, listed[changes % dashboardBenchSessions].name,
                                      std::nullopt};
            states[key] = states[key] == AwaitingState::agentReady ? AwaitingState::agentBusy
                                                                   : AwaitingState::agentReady;
            testing::SampledValues(model->statusSamplingService()).states(states);
        });
        follow([&] {
            WorkspaceItem item;
            // A new id each time, so the session comes back as a new item and not as the one
            // removed in the round before.
            item.id = QUuid::createUuid();
            item.serverId = server.id;
            item.tmuxSessionName = extra;
            model->workspaceListService().addItem(item, workspace);
        });
        follow([&] {
            // Works on a copy of the list, so the model changes only with replaceWorkspaces. It
            // takes the last item of the first workspace, which relies on the filing just before
            // having put the extra session there. Other steps must not be put between the two.
            QList<Workspace> workspaces = model->workspaceList().workspaces().get();
            workspaces.first().items.removeLast();
            model->workspaceListService().replaceWorkspaces(workspaces);
        });
    }
    // Divided by the number of changes, not of iterations, and there are three changes in an
    // iteration. If only the filed session's card is built, this shows one third, about 0.33.
    state.counters["cardsBuilt"] = static_cast<double>(built) / static_cast<double>(changes);
    state.counters["cardsMoved"] = static_cast<double>(moved) / static_cast<double>(changes);
    // Read after the last removal, so the extra session's card should not be among them.
    state.counters["cards"] = static_cast<double>(view.page().grid().cards().size());
}
BENCHMARK(overviewFollowsOneSessionsChange)->Unit(benchmark::kMillisecond);

// A workspace of the canvas benchmarks' many terminals on server.
Workspace manyItemsWorkspace(const Server& server) {
    Workspace workspace;
    workspace.id = QUuid::createUuid();
    workspace.name = QStringLiteral("Many");
    // Items follow the order of i, from job-0 on, and carry a title of their own, so a row has a
    // text even when no session is listed for it.
    for (int i = 0; i < canvasBenchItems; ++i) {
        WorkspaceItem item;
        item.id = QUuid::createUuid();
        item.serverId = server.id;
        item.tmuxSessionName = QStringLiteral("job-%1").arg(i);
        item.cachedTitle = QStringLiteral("Job %1").arg(i);
        workspace.items.append(item);
    }
    return workspace;
}

// No sessions or states are published here, so the rows have only the workspace's own items to
// show. Each round builds a new canvas, which makes this the cost of opening the workspace and not
// of showing it again.
void canvasShowsItsFirstScreen(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    const Server server = benchServer();
    model->savedServersService().replaceServers({server});
    const Workspace workspace = manyItemsWorkspace(server);
    model->workspaceListService().replaceWorkspaces({workspace});
    // These three stay outside the loop and so outlive each round's canvas, which is given them.
    WindowEventBus bus;
    WindowFocus focus;
    const PaneContributions none;
    qsizetype made = 0;
    for (auto _ : state) {
        WorkspaceCanvasView canvas(workspace.id,
                                   DetailRouteView::canvasSources(*model, focus, none), bus);
        canvas.resize(900, 800);
        canvas.show();
        // A single turn of the event loop, since the goal is about the first screen and not about
        // work that follows it.
        QCoreApplication::processEvents();
        // Overwritten in each round, so the counter shows the last canvas. A number near 1000
        // would mean that cards are made for rows far from the visible part.
        made = canvas.rows().cards().size();
        state.PauseTiming();
        // Only the hiding is left out of the time. The canvas is destroyed at the end of the
        // round, after the timing has resumed.
        canvas.hide();
        state.ResumeTiming();
    }
    state.counters["rowCards"] = static_cast<double>(made);
}
BENCHMARK(canvasShowsItsFirstScreen)->Unit(benchmark::kMillisecond);

// The same workspace shown, one of its sessions on screen takes another state each round. Counts
// the row cards one sample read again ("rowCardsRead", of "rowCards" made): a card read again
// takes back its label as its accessible name, so each round first marks every card with another.
void canvasRowsOnASample(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    const Server server = benchServer();
    model->savedServersService().replaceServers({server});
    const Workspace workspace = manyItemsWorkspace(server);
    // Filled in the order of the workspace's items, so listed[0] to listed[4] are its first five
    // rows. The sampling loop relies on this to pick sessions that are on screen.
    QList<TmuxSession> listed;
    QHash<SessionStateKey, AwaitingState> states;
    for (const WorkspaceItem& item : workspace.items) {
        TmuxSession session;
        session.name = item.tmuxSessionName;
        listed.append(session);
        // All start as busy, so the first change of a session always turns it to ready.
        states.insert({server.id, session.name, std::nullopt}, AwaitingState::agentBusy);
    }
    model->workspaceListService().replaceWorkspaces({workspace});
    testing::listSessions(model->sessionDirectoryService(), {{server.id, listed}});
    testing::SampledValues(model->statusSamplingService()).states(states);
    WindowEventBus bus;
    WindowFocus focus;
    const PaneContributions none;
    // One canvas serves all rounds, unlike in the first-screen benchmark, so the rounds measure
    // updates alone.
    WorkspaceCanvasView canvas(workspace.id, DetailRouteView::canvasSources(*model, focus, none),
                               bus);
    canvas.resize(900, 800);
    canvas.show();
    // Lets the row cards near the visible part be made and read before the first round, so that
    // work isn't counted as an answer to a sample.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();

    // Must differ from each card's real label, or a card read again would look untouched.
    const QString unread = QStringLiteral("unread");
    qsizetype read = 0;
    timePublications(
        state, canvas,
        [&](int round) {
            // The cards are asked for anew each round, so the marks also reach cards made since
            // the last one.
            for (TerminalRowCard* const card : canvas.rows().cards())
                card->setAccessibleName(unread);
            // A reference into states, so the assignment changes the map that the second callback
            // publishes. Rounds 0 to 4 turn job-0 to job-4 ready, and rounds 5 to 9 turn them busy
            // again.
            AwaitingState& sampled = states[{server.id, listed[round % 5].name, std::nullopt}];
            sampled = sampled == AwaitingState::agentBusy ? AwaitingState::agentReady
                                                          : AwaitingState::agentBusy;
        },
        [&](int) {
            testing::SampledValues(model->statusSamplingService()).states(states);
            // Two turns, so that work queued while handling the publication is done before the
            // cards are checked.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            // A name other than the mark means the card was read in this round. A card made in the
            // round was never marked and counts as well.
            for (const TerminalRowCard* const card : canvas.rows().cards())
                read += card->accessibleName() != unread ? 1 : 0;
        });
    state.counters["rowCards"] = static_cast<double>(canvas.rows().cards().size());
    // The average per iteration, which is 1 when each sample reaches only its own session's row.
    state.counters["rowCardsRead"] =
        benchmark::Counter(static_cast<double>(read), benchmark::Counter::kAvgIterations);
}
BENCHMARK(canvasRowsOnASample)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
