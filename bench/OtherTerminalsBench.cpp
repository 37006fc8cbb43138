// Time of the "Other terminals" refresh that ends each status sweep, at 1,000 sessions on 10
// servers and 100 on one, four in five of them plain shells: after the sweep of one server
// (oneServer), and the whole set worked out from every server's sessions (everyServer), which is
// what every sweep cost before a sweep redid only its own server's part.
#include "EphemeralModel.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <benchmark/benchmark.h>

using namespace pelicarte;

namespace {

struct Watched {
    QTemporaryDir folder;
    std::unique_ptr<AppModel> model = ephemeralModel(folder);
    QList<QUuid> serverIds;

    Watched(int sessions, int servers) {
        QList<Server> saved;
        QHash<QUuid, QList<TmuxSession>> listed;
        QHash<SessionStateKey, AwaitingState> agents;
        for (int s = 0; s < servers; ++s) {
            Server server;
            server.id = QUuid::createUuid();
            server.displayName = QStringLiteral("Server %1").arg(s);
            server.hostname = QStringLiteral("host%1.example").arg(s);
            server.username = QStringLiteral("dev");
            saved.append(server);
            serverIds.append(server.id);
            for (int i = 0; i < sessions / servers; ++i) {
                TmuxSession session;
                session.name = QStringLiteral("watched-%1").arg(i);
                session.title = server.hostname;
                listed[server.id].append(session);
                const SessionStateKey key{server.id, session.name, std::nullopt};
                model->statusSamplingService().noteScrollbackTail(key, QStringLiteral("$ "));
                if (i % 5 == 0)
                    agents.insert(key, AwaitingState::agentBusy);
            }
        }
        model->savedServersService().replaceServers(saved);
        pelicarte::testing::listSessions(model->sessionDirectoryService(), listed);
        testing::SampledValues(model->statusSamplingService()).states(agents);
        model->sessionDiscoveryService().refreshOtherTerminalDisplayIfChanged();
    }
};

void oneServer(benchmark::State& state) {
    Watched watched(int(state.range(0)), int(state.range(1)));
    qsizetype next = 0;
    for (auto _ : state)
        watched.model->sessionDiscoveryService().refreshOtherTerminalDisplayIfChanged(
            watched.serverIds[next++ % watched.serverIds.size()]);
}

void everyServer(benchmark::State& state) {
    Watched watched(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        watched.model->sessionDiscoveryService().refreshOtherTerminalDisplayIfChanged();
}

BENCHMARK(oneServer)
    ->ArgNames({"sessions", "servers"})
    ->Args({1000, 10})
    ->Args({100, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(everyServer)
    ->ArgNames({"sessions", "servers"})
    ->Args({1000, 10})
    ->Args({100, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
