// The waiting dashboard and the workspace canvas: a publication for 100 waiting sessions (one of
// them changed state) updates the dashboard, target under 16 ms on the GUI thread, moving or
// resizing no unchanged card ("cardsMoved" counts the cards one update moved or resized); and a
// workspace of 1,000 terminals shows its first screen, target under 50 ms, with row cards made
// only for the band near the visible part ("rowCards").
#include "EphemeralModel.h"
#include "OffscreenBenchMain.h"
#include "PublicationBench.h"

#include "PelicarteKit/directory/SessionDirectory.h"
#include "PelicarteKit/groups/SessionGroupInputs.h"
#include "PelicarteKit/mainwindow/DetailRouteView.h"
#include "PelicarteKit/mainwindow/WaitingCardServices.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"
#include "PelicarteKit/shell/WindowEventBus.h"
#include "PelicarteKit/shell/WindowFocus.h"
#include "PelicarteKit/waiting/WaitingCard.h"
#include "PelicarteKit/waiting/WaitingCardGrid.h"
#include "PelicarteKit/waiting/WaitingCardsPage.h"
#include "PelicarteKit/waiting/WaitingForYouSummaryView.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"
#include "PelicarteKit/workspaces/TerminalRowList.h"
#include "PelicarteKit/workspaces/WorkspaceCanvasView.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

namespace {

using namespace pelicarte;

constexpr int dashboardBenchSessions = 100;
constexpr int canvasBenchItems = 1000;

// Counts the cards that were moved or resized.
class CardMoves : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            moved.insert(watched);
        return false;
    }
    QSet<QObject*> moved;
};

Server benchServer() {
    Server server;
    server.id = QUuid::createUuid();
    server.displayName = QStringLiteral("bench");
    return server;
}

void dashboardUpdatesOnAPublication(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    const Server server = benchServer();
    model->savedServers().replaceServers({server});
    QList<TmuxSession> listed;
    QList<SessionStateKey> keys;
    QHash<SessionStateKey, AwaitingState> states;
    const QDateTime now = QDateTime::currentDateTimeUtc();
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
    pelicarte::testing::listSessions(model->sessionDirectory(), {{server.id, listed}});
    testing::SampledValues(model->statusSampling()).states(states);
    WindowEventBus bus;
    WaitingCardEnvironment environment = waitingCardServices(*model);
    environment.windowEvents = &bus;
    environment.animated = false;
    WaitingForYouSummaryView view(environment,
                                  {.groups = &model->sessionGroups(),
                                   .followInputs = SessionGroupInputs::follower(*model),
                                   .preferences = &model->preferences(),
                                   .focusRun = &model->focusRun()});
    view.resize(1200, 900);
    view.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    CardMoves moves;
    for (WaitingCard* card : view.gridPage().grid().cards())
        card->installEventFilter(&moves);
    qsizetype moved = 0;
    // A ready session starts typing: it keeps its place, its card takes the new state.
    timePublications(
        state, view,
        [&](int round) {
            moves.moved.clear();
            SessionStateKey& key = keys[1 + 3 * (round % 30)];
            states[key] = states[key] == AwaitingState::agentReady
                              ? AwaitingState::agentReadyUserTyping
                              : AwaitingState::agentReady;
        },
        [&](int) {
            testing::SampledValues(model->statusSampling()).states(states);
            QCoreApplication::processEvents();
            moved += moves.moved.size();
        });
    state.counters["cardsMoved"] =
        benchmark::Counter(static_cast<double>(moved), benchmark::Counter::kAvgIterations);
    state.counters["cards"] = static_cast<double>(view.gridPage().grid().cards().size());
}
BENCHMARK(dashboardUpdatesOnAPublication)->Unit(benchmark::kMillisecond);

void canvasShowsItsFirstScreen(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    const Server server = benchServer();
    model->savedServers().replaceServers({server});
    Workspace workspace;
    workspace.id = QUuid::createUuid();
    workspace.name = QStringLiteral("Many");
    for (int i = 0; i < canvasBenchItems; ++i) {
        WorkspaceItem item;
        item.id = QUuid::createUuid();
        item.serverId = server.id;
        item.tmuxSessionName = QStringLiteral("job-%1").arg(i);
        item.cachedTitle = QStringLiteral("Job %1").arg(i);
        workspace.items.append(item);
    }
    model->workspaceList().replaceWorkspaces({workspace});
    WindowEventBus bus;
    WindowFocus focus;
    qsizetype made = 0;
    for (auto _ : state) {
        WorkspaceCanvasView canvas(workspace.id, DetailRouteView::canvasSources(*model, focus),
                                   bus);
        canvas.resize(900, 800);
        canvas.show();
        QCoreApplication::processEvents();
        made = canvas.rows().cards().size();
        state.PauseTiming();
        canvas.hide();
        state.ResumeTiming();
    }
    state.counters["rowCards"] = static_cast<double>(made);
}
BENCHMARK(canvasShowsItsFirstScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
