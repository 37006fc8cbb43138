// The find sheet's search on the GUI thread: 2,000 open sessions on 10 servers, each with a
// 200-line screen tail, and 200 past conversations; one two-word query that reaches the screen
// text of every session. Goal: under 15 ms per query while the sheet is open (the tails' folds
// kept); the first query after the screens change folds every tail again.
#include "EphemeralModel.h"

#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/find/FindSessionSearch.h"
#include "PelicarteKit/servers/SavedServers.h"

#include "support/model/ListedSessions.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace pelicarte;

namespace {

constexpr int findBenchServers = 10;
constexpr int findBenchSessionsPerServer = 200;
constexpr int findBenchTailLines = 200;
constexpr int findBenchPastPerServer = 20;

// A build log; one session in fifty prints both query words on its last screen.
QString findBenchTail(int session) {
    QStringList lines;
    for (int line = 0; line < findBenchTailLines; ++line)
        lines << QStringLiteral("[%1] Compiling src/Module_%2/File_%3.cpp ... OK")
                     .arg(line, 3, 10, QLatin1Char('0'))
                     .arg(session % 37)
                     .arg(line);
    if (session % 50 == 0)
        lines << QStringLiteral("Error: Needle not found in Haystack");
    return lines.join(QLatin1Char('\n'));
}

std::unique_ptr<AppModel> findBenchModel(const QTemporaryDir& folder) {
    auto model = ephemeralModel(folder);
    QList<Server> servers;
    QHash<QUuid, QList<TmuxSession>> live;
    QHash<QUuid, QList<KCRScriptParser::Entry>> past;
    for (int s = 0; s < findBenchServers; ++s) {
        Server server;
        server.id = QUuid::createUuid();
        server.displayName = QStringLiteral("Server %1").arg(s);
        servers.append(server);
        for (int i = 0; i < findBenchPastPerServer; ++i) {
            KCRScriptParser::Entry entry;
            entry.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            entry.title = QStringLiteral("Refactor the parser %1").arg(i);
            entry.subtitle = QStringLiteral("%1 hours ago · 12 msgs · ~/src/app%2").arg(i).arg(s);
            past[server.id].append(entry);
        }
        for (int i = 0; i < findBenchSessionsPerServer; ++i) {
            TmuxSession session;
            session.name = QStringLiteral("work-%1-%2").arg(s).arg(i);
            session.title = QStringLiteral("Task %1").arg(i);
            live[server.id].append(session);
        }
    }
    model->savedServersService().replaceServers(servers);
    pelicarte::testing::listSessions(model->sessionDirectoryService(), live);
    for (const Server& server : std::as_const(servers))
        model->detachedConversationsService().noteClaudeListing(server.id, past.value(server.id));
    for (const Server& server : std::as_const(servers)) {
        QList<PaneTail> tails;
        int index = 0;
        for (const TmuxSession& session : live.value(server.id)) {
            PaneTail tail;
            tail.sessionName = session.name;
            tail.tail = findBenchTail(index++);
            tails.append(tail);
        }
        model->statusSamplingService().applyPaneTails(tails, server.id);
    }
    return model;
}

void TwoWordQuery(benchmark::State& state) {
    const QTemporaryDir folder;
    const std::unique_ptr<AppModel> model = findBenchModel(folder);
    const FindSessionSearch search(FindSessionSearch::Sources::of(*model),
                                   FindSessionSourceScope::both);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qsizetype rows = 0;
    for (auto _ : state) {
        const auto results = search.unifiedResults(QStringLiteral("haystack needle"), now);
        rows = results.size();
        benchmark::DoNotOptimize(results);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(TwoWordQuery)->Unit(benchmark::kMillisecond);

// The same query with nothing kept, as after every screen changed: each tail is folded first.
void TwoWordQueryFreshTails(benchmark::State& state) {
    const QTemporaryDir folder;
    const std::unique_ptr<AppModel> model = findBenchModel(folder);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        const FindSessionSearch search(FindSessionSearch::Sources::of(*model),
                                       FindSessionSourceScope::both);
        benchmark::DoNotOptimize(search.unifiedResults(QStringLiteral("haystack needle"), now));
    }
}
BENCHMARK(TwoWordQueryFreshTails)->Unit(benchmark::kMillisecond);

// The share of the walk over workspaces and live sessions alone.
void KnownSessions(benchmark::State& state) {
    const QTemporaryDir folder;
    const std::unique_ptr<AppModel> model = findBenchModel(folder);
    const FindSessionSearch search(FindSessionSearch::Sources::of(*model),
                                   FindSessionSourceScope::both);
    for (auto _ : state)
        benchmark::DoNotOptimize(search.allKnownSessions());
}
BENCHMARK(KnownSessions)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
