// Cost of refreshing one waiting card when the model publishes (the need line read off a
// 200-line screen tail, the summary, the recommendation and the labels; goal: under 0.3 ms), and
// of the focus run reading its queue over 100 waiting sessions (goal: under 1 ms).
#include "EphemeralModel.h"
#include "OffscreenBenchMain.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/focus/FocusRun.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/mainwindow/WaitingCardServices.h"
#include "PelicarteKit/screens/waiting/FocusRunHistory.h"
#include "PelicarteKit/screens/waiting/WaitingCard.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/steering/SteeringTriggers.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"
#include "support/model/StandaloneSummaries.h"

#include <QCoreApplication>

using namespace pelicarte;

namespace {

// Two hundred lines of build output ending at a numbered permission menu.
QString permissionTail() {
    // 193 compile lines and the seven lines of the menu, one of them blank, make 200. The menu has
    // to stay at the end, where a waiting prompt stands on a real screen.
    QString tail;
    for (int i = 0; i < 193; ++i)
        tail += QStringLiteral("  compiling module %1 of the importer (%2 ms)\n").arg(i).arg(i * 7);
    tail += QStringLiteral(" Bash command\n rm -rf build && make\n\n Do you want to proceed?\n"
                           " ❯ 1. Yes\n   2. Yes, and don't ask again\n   3. No\n");
    return tail;
}

// What publish() puts into a model. The three parts belong together: the keys of states are made
// of the server's id and the names in sessions.
struct Fleet {
    Server server;
    QList<TmuxSession> sessions;
    QHash<SessionStateKey, AwaitingState> states;
};

// Each third session, beginning with the first, awaits a decision and the others are ready: a
// count of 100 gives 34 and 66, and a count of 1 gives one decision. Activity times rise by a
// second per session from a fixed start, so they are the same on each run, while the server's id
// is new.
Fleet waitingFleet(int count) {
    Fleet fleet;
    fleet.server.id = QUuid::createUuid();
    fleet.server.displayName = QStringLiteral("Build box");
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    for (int i = 0; i < count; ++i) {
        TmuxSession session;
        session.name = QStringLiteral("work-%1").arg(i);
        session.lastActivityAt = start.addSecs(i);
        fleet.sessions.append(session);
        fleet.states.insert({fleet.server.id, session.name, std::nullopt},
                            i % 3 ? AwaitingState::agentReady
                                  : AwaitingState::agentAwaitingDecision);
    }
    return fleet;
}

// The server goes in first, then its sessions, then their states, because the later two refer to
// the server by its id and the states also to the sessions by name.
void publish(AppModel& model, const Fleet& fleet) {
    model.savedServersService().replaceServers({fleet.server});
    pelicarte::testing::listSessions(model.sessionDirectoryService(), {{fleet.server.id, fleet.sessions}});
    testing::SampledValues(model.statusSamplingService()).states(fleet.states);
}

void WaitingCardRefreshOnPublication(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    const Fleet fleet = waitingFleet(1);
    publish(*model, fleet);
    const SessionStateKey key{fleet.server.id, fleet.sessions[0].name, std::nullopt};
    // The summary first: the screen it was asked over gives way to the one the card reads.
    testing::StandaloneSummaries summaries(model->statusSamplingService(),
                                           model->steeringService());
    // Without a summary the card would have less to refresh and the time would look better than it
    // is, so the benchmark reports an error and leaves before the timed loop.
    if (!summaries.land(key, {QStringLiteral("Asks to clean the build folder and rebuild."),
                              QString(), QStringLiteral("It only rebuilds"), 1})) {
        state.SkipWithError("the summary did not land");
        return;
    }
    // Has to stay after the summary has landed, or the card wouldn't read its need line off this
    // tail.
    model->statusSamplingService().noteScrollbackTail(key, permissionTail());
    testing::SampledValues(model->statusSamplingService())
        .workingDirs({{key, QStringLiteral("/srv/projects/app")}});
    WindowEventBus bus;
    WaitingCardEnvironment environment = waitingCardServices(*model, bus);
    // The card gets the triggers that belong to the summaries landed above, in place of those
    // waitingCardServices set. Animation is off so that its frames don't run into the timing.
    environment.steeringTriggers = summaries.triggers();
    environment.animated = false;
    // The state given here matches the one waitingFleet(1) published for the session at index 0.
    WaitingCard card(environment,
                     {key.serverId, key.sessionName, std::nullopt,
                      AwaitingState::agentAwaitingDecision, std::nullopt},
                     false);
    card.resize(420, 400);
    card.appear();
    // Lets the work that the card's appearance queued run now, so the first timed round doesn't
    // pay for it.
    QCoreApplication::processEvents();
    // Makes the number of subagents go 1, 0, 1, 0, so each publication differs from the one
    // before. With an equal value there might be nothing to redraw.
    qint64 step = 0;
    for (auto _ : state) {
        // A publication of the sampler's, then the card's redraw it schedules.
        testing::SampledValues(model->statusSamplingService())
            .runningSubagents({{key, ++step % 2}});
        // The redraw is only scheduled by the publication. Without this turn of the event loop the
        // round would time the publication alone.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(WaitingCardRefreshOnPublication)->Unit(benchmark::kMicrosecond);

void FocusQueueRead(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    const Fleet fleet = waitingFleet(100);
    publish(*model, fleet);
    // Each session gets a full 200-line tail, as a waiting session has in use. All of this is set
    // up before the timing.
    for (const TmuxSession& session : fleet.sessions)
        model->statusSamplingService().noteScrollbackTail(
            {fleet.server.id, session.name, std::nullopt}, permissionTail());
    FocusRunHistory history;
    // Notes the first 40 of the 100 sessions as shown, so the readings below have a history to
    // search through.
    for (int i = 0; i < 40; ++i)
        history.noteShownChanged(SessionRef{fleet.server.id, fleet.sessions[i].name, std::nullopt,
                                            std::nullopt, std::nullopt});
    // Needs the loop above to have run, since last() requires a list that isn't empty.
    history.forcedId = history.recentlyShown.last();
    // The queue is read from the model once a round and the three history readings share it.
    // Nothing is published between rounds, so this is the cost of reading an unchanged model.
    for (auto _ : state) {
        const QList<SessionRef> queue = model->focusRun().focusEligibleSessions();
        benchmark::DoNotOptimize(history.current(queue));
        benchmark::DoNotOptimize(history.positionText(queue));
        benchmark::DoNotOptimize(history.canGoBack(queue));
    }
}
BENCHMARK(FocusQueueRead)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
