// Cost of one full pass of what the views ask the model while rendering: every computed group,
// the sessions needing the user and the label of every filed session, for 20 servers of 100
// sessions each and 2,000 workspace items. Goal: under 5 ms per pass.
#include "EphemeralModel.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <benchmark/benchmark.h>

using namespace pelicarte;

namespace {

// The workspace split further down counts on the product of these two being 2,000; change it
// together with them.
constexpr int serverCount = 20;
constexpr int sessionsPerServer = 100;
// Indexed by (i + s) % 5, so the array must keep five entries or that divisor must change with it.
constexpr AwaitingState states[] = {AwaitingState::agentBusy, AwaitingState::agentAwaitingDecision,
                                    AwaitingState::agentReady, AwaitingState::agentReadyUserTyping,
                                    AwaitingState::shellAfterAgent};

// Gathers all values in local containers first and hands them to the model's services at the end.
// The folder must outlive the returned model, as it does in both benchmarks, where it is declared
// first.
std::unique_ptr<AppModel> populatedModel(const QTemporaryDir& folder) {
    auto model = ephemeralModel(folder);

    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    QList<Server> servers;
    QHash<QUuid, QList<TmuxSession>> listed;
    QHash<SessionStateKey, AwaitingState> sampled;
    QSet<SessionStateKey> limited;
    QHash<LiveTitleKey, QString> live;
    QList<WorkspaceItem> items;
    for (int s = 0; s < serverCount; ++s) {
        Server server;
        server.id = QUuid::createUuid();
        server.displayName = QStringLiteral("Server %1").arg(s);
        server.hostname = QStringLiteral("host%1.example").arg(s);
        server.port = 22;
        server.username = QStringLiteral("dev");
        servers.append(server);
        for (int i = 0; i < sessionsPerServer; ++i) {
            // Sessions 0, 25, 50 and 75 of each server are deputies, 80 in all. They differ from
            // the others in both name and socket.
            const bool deputy = i % 25 == 0;
            TmuxSession session;
            // Work names start again after 60, so sessions 1 and 61 are both work-1 and share one
            // key. In the maps below the later insert replaces the earlier one, while the listing
            // and the items keep an entry for each.
            session.name = deputy ? QStringLiteral("agent-helper-%1").arg(i)
                                  : QStringLiteral("work-%1").arg(i % 60);
            if (deputy)
                session.socketName = QStringLiteral("kcstartup");
            session.createdAt = start.addSecs(i);
            // Gives each session its own activity time: session 7 of server 3 was last active 307
            // seconds after start, and no other session shares that value.
            session.lastActivityAt = start.addSecs(s * 100 + i);
            session.title = QStringLiteral("Task %1 on %2").arg(i).arg(s);
            const SessionStateKey key{server.id, session.name, session.socketName};
            // Sessions whose number ends in 9 get no state, so the groups also meet sessions never
            // sampled. Adding s shifts the states from server to server: session 0 is agentBusy on
            // server 0 and agentAwaitingDecision on server 1.
            if (i % 10 != 9)
                sampled.insert(key, states[(i + s) % 5]);
            // Independent of the state above, so a rate-limited session can have any of the states
            // or none.
            if (i % 7 == 0)
                limited.insert(key);
            // value() needs a title to be present, which the assignment above ensures for every
            // session.
            if (i % 3 == 0)
                live.insert({key.serverId, key.sessionName, key.socketName}, session.title.value());
            listed[server.id].append(session);
            WorkspaceItem item;
            item.id = QUuid::createUuid();
            item.serverId = server.id;
            item.tmuxSessionName = session.name;
            item.socketName = session.socketName;
            // Only odd sessions carry a cached title, so labels are asked for items with and
            // without one.
            if (i % 2)
                item.cachedTitle = QStringLiteral("Cached");
            items.append(item);
        }
    }
    QList<Workspace> workspaces;
    // Items lie in server order, 100 per server, so each workspace files two whole servers:
    // workspace 3 takes items 600 to 799, those of servers 6 and 7. Ten slices of 200 cover
    // exactly 2,000 items; with a 21st server, its 100 items would be in no workspace.
    for (int w = 0; w < 10; ++w)
        workspaces.append(Workspace{QUuid::createUuid(), QStringLiteral("W%1").arg(w),
                                    items.mid(w * 200, 200), w, start, start, std::nullopt});
    model->savedServersService().replaceServers(servers);
    pelicarte::testing::listSessions(model->sessionDirectoryService(), listed);
    testing::SampledValues(model->statusSamplingService()).states(sampled);
    testing::SampledValues(model->statusSamplingService()).rateLimited(limited);
    for (auto title = live.cbegin(); title != live.cend(); ++title)
        model->sessionTitlesService().recordLiveSessionTitle(
            title.key().serverId, title.key().sessionName, title.key().socketName, title.value());
    model->workspaceListService().replaceWorkspaces(workspaces);
    return model;
}

// One pass asks for seven groups, then for the sessions needing the user, then for 2,000 labels.
// DoNotOptimize keeps each result alive for the compiler, so no call can be dropped as unused.
void renderPass(const AppModel& model) {
    constexpr PseudoWorkspaceKind groups[] = {
        PseudoWorkspaceKind::attentionNeeded,   PseudoWorkspaceKind::rateLimited,
        PseudoWorkspaceKind::waitingForYou,     PseudoWorkspaceKind::inProgress,
        PseudoWorkspaceKind::brokenConnections, PseudoWorkspaceKind::otherTerminals,
        PseudoWorkspaceKind::deputies};
    for (const PseudoWorkspaceKind group : groups)
        benchmark::DoNotOptimize(model.sessionGroups().sessionRefs(group));
    benchmark::DoNotOptimize(model.sessionGroups().sessionsNeedingYou());
    for (const Workspace& workspace : model.workspaceList().workspaces().get())
        for (const WorkspaceItem& item : workspace.items)
            benchmark::DoNotOptimize(model.sessionLabels().displayLabel(item));
}

// The model is filled once and does not change between iterations, so this is the cost of
// rendering again when nothing is new. The next benchmark gives the contrast.
void FullRenderPass(benchmark::State& state) {
    const QTemporaryDir folder;
    const std::unique_ptr<AppModel> model = populatedModel(folder);
    for (auto _ : state)
        renderPass(*model);
}
BENCHMARK(FullRenderPass)->Unit(benchmark::kMillisecond);

// The same pass after a sweep gave one session a new title text (untimed), as every sweep of
// agents at work does.
void RenderPassAfterANewTitleText(benchmark::State& state) {
    const QTemporaryDir folder;
    const std::unique_ptr<AppModel> model = populatedModel(folder);
    SessionTitles& titles = model->sessionTitlesService();
    // first() needs a non-empty list, which the live titles recorded by populatedModel provide.
    // Hash order is unspecified, so which session is picked may vary between runs, but one run
    // keeps to the same session.
    const LiveTitleKey titled = titles.liveSessionTitles().get().keys().first();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The counter goes up before use, giving "Task, take 1", then "Task, take 2". The text
        // must differ each time, or the model would be told nothing new and the pass would match
        // the one above.
        titles.recordLiveSessionTitle(titled.serverId, titled.sessionName, titled.socketName,
                                      QStringLiteral("Task, take %1").arg(++round));
        // Timing starts again only after the title is recorded, so the figure holds what the
        // change costs the pass and not the cost of recording it.
        state.ResumeTiming();
        renderPass(*model);
    }
}
BENCHMARK(RenderPassAfterANewTitleText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
