// A server's session list: a publication for a server of 200 sessions (a new listing in which
// one session changed state, or one session's sample alone) refreshes the page, target under
// 16 ms on the GUI thread, creating no widget for an unchanged row ("widgetsCreated" counts the
// widgets that one refresh added, "rowsUpdated" the rows whose widgets it updated).
#include "EphemeralModel.h"
#include "OffscreenBenchMain.h"
#include "PublicationBench.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/mainwindow/DetailRouteView.h"
#include "PelicarteKit/screens/sessions/SessionListView.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/sessionrows/SessionListModel.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace pelicarte;

constexpr int sessionListBenchSessions = 200;

QList<TmuxSession> sessionListBenchRoster(const QDateTime& activity) {
    QList<TmuxSession> roster;
    for (int i = 0; i < sessionListBenchSessions; ++i) {
        TmuxSession session;
        session.name = QStringLiteral("work-%1").arg(i + 1);
        session.socketName =
            i % 4 == 0 ? std::optional<QString>(QStringLiteral("kc")) : std::nullopt;
        session.windowCount = 1;
        session.isAttached = i % 7 == 0;
        session.createdAt = activity.addSecs(-3600 - i * 60);
        session.lastActivityAt = activity;
        session.currentCommand = i % 3 == 0 ? QStringLiteral("codex") : QStringLiteral("claude");
        roster.append(session);
    }
    return roster;
}

// A page of the server's sessions, half of them working, shown and settled.
struct SessionListBenchPage {
    SessionListBenchPage() : model(ephemeralModel(folder)) {
        server.id = QUuid::createUuid();
        server.displayName = QStringLiteral("bench");
        model->savedServersService().replaceServers({server});
        const QList<TmuxSession> roster = sessionListBenchRoster(start);
        for (int i = 0; i < roster.size(); ++i)
            states.insert(key(roster[i]),
                          i % 2 ? AwaitingState::agentBusy : AwaitingState::agentReady);
        testing::SampledValues(model->statusSamplingService()).states(states);
        pelicarte::testing::listSessions(model->sessionDirectoryService(), {{server.id, roster}});
        view = std::make_unique<SessionListView>(server.id,
                                                 DetailRouteView::sessionListServices(*model), bus);
        view->resize(900, 700);
        view->show();
        QCoreApplication::processEvents();
        // The rows whose widgets a turn told to show something new: changed, inserted or moved.
        SessionListModel& rows = *view->findChild<SessionListModel*>();
        const auto count = [this](const QModelIndex&, int first, int last) {
            rowsUpdated += last - first + 1;
        };
        QObject::connect(&rows, &QAbstractItemModel::rowsInserted, count);
        QObject::connect(&rows, &QAbstractItemModel::rowsMoved, count);
        QObject::connect(&rows, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& top, const QModelIndex& bottom) {
                             rowsUpdated += bottom.row() - top.row() + 1;
                         });
    }

    SessionStateKey key(const TmuxSession& session) const {
        return {server.id, session.name, session.socketName};
    }
    void flipState(int round) {
        const TmuxSession changed = sessionListBenchRoster(start)[round % sessionListBenchSessions];
        AwaitingState& state = states[key(changed)];
        state = state == AwaitingState::agentBusy ? AwaitingState::agentAwaitingDecision
                                                  : AwaitingState::agentBusy;
    }
    void report(benchmark::State& state) const {
        state.counters["rows"] = static_cast<double>(view->rows().size());
        state.counters["rowsUpdated"] = benchmark::Counter(static_cast<double>(rowsUpdated),
                                                           benchmark::Counter::kAvgIterations);
    }

    const QTemporaryDir folder;
    const std::unique_ptr<AppModel> model;
    Server server;
    const QDateTime start = QDateTime::currentDateTimeUtc();
    QHash<SessionStateKey, AwaitingState> states;
    WindowEventBus bus;
    std::unique_ptr<SessionListView> view;
    qint64 rowsUpdated = 0;
};

// A sweep's listing: every session's activity time moves and one session changes state.
void sessionListRefreshesOnAPublication(benchmark::State& state) {
    SessionListBenchPage page;
    timePublications(
        state, *page.view, [&](int round) { page.flipState(round); },
        [&](int round) {
            testing::SampledValues(page.model->statusSamplingService()).states(page.states);
            pelicarte::testing::listSessions(
                page.model->sessionDirectoryService(),
                {{page.server.id, sessionListBenchRoster(page.start.addSecs(round))}});
        });
    page.report(state);
}
BENCHMARK(sessionListRefreshesOnAPublication)->Unit(benchmark::kMillisecond);

// One session's sample alone changes its state: its row alone is worked out and redrawn.
void sessionListFollowsOneSessionsSample(benchmark::State& state) {
    SessionListBenchPage page;
    page.rowsUpdated = 0;
    timePublications(
        state, *page.view, [&](int round) { page.flipState(round); },
        [&](int) {
            testing::SampledValues(page.model->statusSamplingService()).states(page.states);
        });
    page.report(state);
}
BENCHMARK(sessionListFollowsOneSessionsSample)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
