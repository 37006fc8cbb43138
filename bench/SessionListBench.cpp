// A server's session list: a publication for a server of 200 sessions (a new listing in which
// one session changed state) refreshes the page, target under 16 ms on the GUI thread, creating
// no widget for an unchanged row ("widgetsCreated" counts the widgets that one refresh added).
#include "EphemeralModel.h"
#include "OffscreenBenchMain.h"
#include "PublicationBench.h"

#include "PelicarteKit/directory/SessionDirectory.h"
#include "PelicarteKit/mainwindow/DetailRouteView.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/sessions/SessionListView.h"
#include "PelicarteKit/shell/WindowEventBus.h"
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

void sessionListRefreshesOnAPublication(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    Server server;
    server.id = QUuid::createUuid();
    server.displayName = QStringLiteral("bench");
    model->savedServers().replaceServers({server});
    const QDateTime start = QDateTime::currentDateTimeUtc();
    QHash<SessionStateKey, AwaitingState> states;
    const QList<TmuxSession> roster = sessionListBenchRoster(start);
    for (int i = 0; i < roster.size(); ++i)
        states.insert({server.id, roster[i].name, roster[i].socketName},
                      i % 2 ? AwaitingState::agentBusy : AwaitingState::agentReady);
    testing::SampledValues(model->statusSampling()).states(states);
    model->sessionDirectory().sessionsByServerId.set({{server.id, roster}});
    WindowEventBus bus;
    SessionListView view(server.id, DetailRouteView::sessionListServices(*model), bus);
    view.resize(900, 700);
    view.show();
    QCoreApplication::processEvents();

    // The page refreshes once, from the event loop, after the publication lands.
    timePublications(
        state, view,
        [&](int round) {
            const TmuxSession& changed = roster[round % roster.size()];
            states[{server.id, changed.name, changed.socketName}] =
                round % 2 ? AwaitingState::agentAwaitingDecision : AwaitingState::agentBusy;
        },
        [&](int round) {
            testing::SampledValues(model->statusSampling()).states(states);
            model->sessionDirectory().sessionsByServerId.set(
                {{server.id, sessionListBenchRoster(start.addSecs(round))}});
        });
    state.counters["rows"] = static_cast<double>(view.rows().size());
}
BENCHMARK(sessionListRefreshesOnAPublication)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
