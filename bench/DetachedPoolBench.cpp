// Cost of rebuilding the detached-conversation list after a server refresh or a find keystroke:
// the pool across servers, the recency cap and the nesting under parents, for 10 servers of 1,000
// listed conversations each, a third of them also listed on the next server, with live sessions
// and parent links. Goal: under 10 ms per rebuild.
#include "EphemeralModel.h"

#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/servers/SavedServers.h"

#include "support/model/ListedSessions.h"

#include <benchmark/benchmark.h>

using namespace pelicarte;

namespace {

constexpr int serverCount = 10;
constexpr int conversationsPerServer = 1000;

// Distinct in their first eight characters, as random conversation ids are.
QString conversationId(int server, int index) {
    return QStringLiteral("%1%2-0000-4000-8000-000000000000")
        .arg(index, 4, 10, QLatin1Char('0'))
        .arg(server, 4, 10, QLatin1Char('0'));
}

std::unique_ptr<AppModel> populatedModel(const QTemporaryDir& folder) {
    auto model = ephemeralModel(folder);
    QList<Server> servers;
    QHash<QUuid, QList<KCRScriptParser::Entry>> claude;
    QHash<QUuid, QList<KCRScriptParser::Entry>> others;
    QHash<QUuid, QHash<QString, QString>> links;
    QHash<QUuid, QList<TmuxSession>> live;
    for (int s = 0; s < serverCount; ++s) {
        Server server;
        server.id = QUuid::createUuid();
        server.displayName = QStringLiteral("Server %1").arg(s);
        server.hostname = QStringLiteral("host%1.example").arg(s);
        servers.append(server);
        for (int i = 0; i < conversationsPerServer; ++i) {
            // Every third row is a copy of the previous server's conversation.
            const int owner = i % 3 == 0 && s > 0 ? s - 1 : s;
            KCRScriptParser::Entry entry;
            entry.sessionId = conversationId(owner, i);
            entry.title = i % 50 == 0 ? QStringLiteral("Done: task %1").arg(i)
                                      : QStringLiteral("Task %1").arg(i);
            entry.subtitle = QStringLiteral("%1 minutes ago · %2 msgs").arg(i * 7 + s).arg(i % 40);
            if (i % 10 == 9) {
                entry.agentKind = AgentKind::codex;
                others[server.id].append(entry);
            } else {
                claude[server.id].append(entry);
            }
            if (i % 5 == 1)
                links[server.id].insert(entry.sessionId, conversationId(owner, i - 1));
        }
        for (int i = 0; i < 50; ++i) {
            TmuxSession session;
            session.name = QStringLiteral("recover-") + conversationId(s, i * 20 + 2).left(8);
            session.currentCommand =
                QStringLiteral("claude --resume --local ") + conversationId(s, i * 20 + 2);
            live[server.id].append(session);
        }
    }
    model->savedServersService().replaceServers(servers);
    pelicarte::testing::listSessions(model->sessionDirectoryService(), live);
    DetachedConversations& detached = model->detachedConversationsService();
    for (const Server& server : std::as_const(servers)) {
        detached.noteClaudeListing(server.id, claude.value(server.id));
        detached.noteParentLinks(server.id, links.value(server.id));
        detached.noteAgentListing(server.id, others.value(server.id));
    }
    return model;
}

void SearchPool(benchmark::State& state) {
    const QTemporaryDir folder;
    const std::unique_ptr<AppModel> model = populatedModel(folder);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            model->detachedConversationsService().detachedConversationSearchPool());
}
BENCHMARK(SearchPool)->Unit(benchmark::kMillisecond);

// The whole republishing: the pool, the cap of 200 and the nesting the sidebar shows.
void RebuildAndNest(benchmark::State& state) {
    const QTemporaryDir folder;
    const std::unique_ptr<AppModel> model = populatedModel(folder);
    for (auto _ : state) {
        model->detachedConversationsService().rebuildDetachedClaudeSessions();
        benchmark::DoNotOptimize(model->detachedConversationsService().detachedNodes());
    }
}
BENCHMARK(RebuildAndNest)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
