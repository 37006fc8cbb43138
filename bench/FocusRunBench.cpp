// Cost of the focus run's order over 300 sessions needing the user, each with an 8 KB screen
// tail, a tenth of them snoozed, hidden or skipped (goal: under 2 ms), and of the next-session
// peek over a valid cached order, which hashes no tail.
#include "EphemeralModel.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/focus/FocusRun.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <benchmark/benchmark.h>

using namespace pelicarte;

namespace {

constexpr int serverCount = 3;
constexpr int sessionsPerServer = 100;
constexpr int tailBytes = 8 * 1024;

std::unique_ptr<AppModel> needingModel(const QTemporaryDir& folder) {
    auto model = ephemeralModel(folder);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    QList<Server> servers;
    QHash<QUuid, QList<TmuxSession>> listed;
    QHash<SessionStateKey, AwaitingState> sampled;
    QList<SessionRef> marked;
    for (int s = 0; s < serverCount; ++s) {
        Server server;
        server.id = QUuid::createUuid();
        server.displayName = QStringLiteral("Server %1").arg(s);
        servers.append(server);
        for (int i = 0; i < sessionsPerServer; ++i) {
            TmuxSession session;
            session.name = QStringLiteral("work-%1").arg(i);
            session.lastActivityAt = start.addSecs(s * 1000 + i);
            listed[server.id].append(session);
            const SessionStateKey key{server.id, session.name, std::nullopt};
            sampled.insert(key, i % 2 ? AwaitingState::agentReady
                                      : AwaitingState::agentAwaitingDecision);
            model->statusSamplingService().noteScrollbackTail(
                key, QString(tailBytes, QLatin1Char('a' + i % 26)));
            if (i % 10 == 0)
                marked.append({server.id, session.name, std::nullopt, {}, {}});
        }
    }
    model->savedServersService().replaceServers(servers);
    pelicarte::testing::listSessions(model->sessionDirectoryService(), listed);
    testing::SampledValues(model->statusSamplingService()).states(sampled);
    for (qsizetype m = 0; m < marked.size(); ++m) {
        if (m % 3 == 0)
            model->focusRun().focusSnooze(marked[m], 1);
        else if (m % 3 == 1)
            model->focusRun().focusHideUntilChanged(marked[m]);
        else
            model->focusRun().focusSkip(marked[m]);
    }
    return model;
}

void FocusEligibleSessions(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = needingModel(folder);
    for (auto _ : state)
        benchmark::DoNotOptimize(model->focusRun().focusEligibleSessions());
}
BENCHMARK(FocusEligibleSessions)->Unit(benchmark::kMillisecond);

void PeekOverValidCache(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = needingModel(folder);
    const std::optional<SessionRef> first =
        model->focusRun().nextMostImportantSession(std::nullopt);
    for (auto _ : state)
        benchmark::DoNotOptimize(model->focusRun().peekNextMostImportantSession(first));
}
BENCHMARK(PeekOverValidCache)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
