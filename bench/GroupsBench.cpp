// The sidebar's computed groups: a publication for 2,000 sampled sessions (one session changed
// state) refreshes the groups, target under 16 ms on the GUI thread, building no row for a
// session already shown ("widgetsCreated" counts the widgets that one refresh added: the rows of
// sessions that moved into an open group). Both variants: the group list with its first groups
// open, and the chip bar with "In progress" open; and the groups' own share of the list's refresh.
#include "EphemeralModel.h"
#include "OffscreenBenchMain.h"
#include "PublicationBench.h"

#include "PelicarteCore/persistence/RecentlyUsedStore.h"
#include "PelicarteCore/persistence/StarredSessionsStore.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/groups/CompactSpecialGroupsBar.h"
#include "PelicarteKit/screens/groups/PseudoWorkspaceRow.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/screens/sidebar/SpecialGroupsSection.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace pelicarte;

constexpr int groupsBenchServers = 20;
constexpr int groupsBenchSessions = 100;
constexpr AwaitingState groupsBenchStates[] = {
    AwaitingState::agentBusy, AwaitingState::agentAwaitingDecision, AwaitingState::agentReady,
    AwaitingState::agentReadyUserTyping, AwaitingState::shellAfterAgent};

struct GroupsBenchSessions {
    QList<SessionStateKey> keys;
    QHash<SessionStateKey, AwaitingState> states;
};

// The favourites' stores a bench model is made over: the fill writes the lists there for the
// model to load.
struct GroupsBenchStores {
    std::shared_ptr<InMemoryStarredSessionsStore> stars =
        std::make_shared<InMemoryStarredSessionsStore>();
    std::shared_ptr<InMemoryRecentlyUsedStore> recents =
        std::make_shared<InMemoryRecentlyUsedStore>();

    void use(AppModelDependencies& dependencies) const {
        dependencies.starredSessionsStore = stars;
        dependencies.recentlyUsedStore = recents;
    }
};

GroupsBenchSessions fillGroupsBenchModel(AppModel& model, const GroupsBenchStores& stores) {
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QList<Server> servers;
    QHash<QUuid, QList<TmuxSession>> listed;
    QList<RecentlyUsedSession> recents;
    QList<StarredSession> stars;
    GroupsBenchSessions sessions;
    for (int s = 0; s < groupsBenchServers; ++s) {
        Server server;
        server.id = QUuid::createUuid();
        server.displayName = QStringLiteral("server %1").arg(s);
        servers.append(server);
        for (int i = 0; i < groupsBenchSessions; ++i) {
            TmuxSession session;
            session.name = QStringLiteral("s%1-%2").arg(s).arg(i);
            session.lastActivityAt = start.addSecs(s * groupsBenchSessions + i);
            listed[server.id].append(session);
            sessions.keys.append({server.id, session.name, std::nullopt});
            sessions.states.insert(sessions.keys.last(), groupsBenchStates[(s + i) % 5]);
            if (i < 3)
                recents.append({server.id, session.name, std::nullopt, start.addSecs(i)});
            if (i == 50)
                stars.append({server.id, session.name, std::nullopt, start});
        }
    }
    model.savedServersService().replaceServers(servers);
    pelicarte::testing::listSessions(model.sessionDirectoryService(), listed);
    testing::SampledValues(model.statusSamplingService()).states(sessions.states);
    stores.recents->saveAll(recents);
    stores.stars->saveAll(stars);
    model.favoritesService().loadStoredLists();
    return sessions;
}

void groupsRefreshOnAPublication(benchmark::State& state, bool compact) {
    const QTemporaryDir folder;
    const GroupsBenchStores stores;
    const auto model = ephemeralModel(
        folder, [&](AppModelDependencies& dependencies) { stores.use(dependencies); });
    model->standardDefaultsAsking().set(QStringLiteral("pelicarte.compactSpecialGroups"), compact);
    GroupsBenchSessions sessions = fillGroupsBenchModel(*model, stores);
    WindowEventBus bus;
    WindowFocus focus;
    SidebarView view(RootView::sidebarServices(*model), bus, focus, {});
    if (compact)
        view.compactGroups().tapChip(PseudoWorkspaceKind::inProgress);
    view.resize(320, 900);
    view.show();
    QCoreApplication::processEvents();

    timePublications(
        state, view,
        [&](int round) {
            // A busy session starts waiting on a decision, or goes back to work.
            const SessionStateKey& changed = sessions.keys[(round * 5) % sessions.keys.size()];
            sessions.states[changed] =
                round % 2 ? AwaitingState::agentAwaitingDecision : AwaitingState::agentBusy;
        },
        [&](int) {
            testing::SampledValues(model->statusSamplingService()).states(sessions.states);
        });
    qsizetype rows = compact ? view.compactGroups().entryRows().size() : 0;
    for (const PseudoWorkspaceRow* group : view.specialGroups().shownGroupRows())
        rows += group->rows().size();
    state.counters["rows"] = static_cast<double>(rows);
}

// The groups' own share of a refresh, the list variant: reading every group and row again, with
// nothing else of the sidebar; the publication before it is untimed.
void groupsListRefreshAlone(benchmark::State& state) {
    const QTemporaryDir folder;
    const GroupsBenchStores stores;
    const auto model = ephemeralModel(
        folder, [&](AppModelDependencies& dependencies) { stores.use(dependencies); });
    model->standardDefaultsAsking().set(QStringLiteral("pelicarte.compactSpecialGroups"), false);
    GroupsBenchSessions sessions = fillGroupsBenchModel(*model, stores);
    WindowEventBus bus;
    WindowFocus focus;
    SidebarView view(RootView::sidebarServices(*model), bus, focus, {});
    view.resize(320, 900);
    view.show();
    QCoreApplication::processEvents();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const SessionStateKey& changed = sessions.keys[(++round * 5) % sessions.keys.size()];
        sessions.states[changed] =
            round % 2 ? AwaitingState::agentAwaitingDecision : AwaitingState::agentBusy;
        testing::SampledValues(model->statusSamplingService()).states(sessions.states);
        state.ResumeTiming();
        view.specialGroups().refresh();
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(groupsListRefreshAlone)->Unit(benchmark::kMillisecond);

void groupsListRefreshOnAPublication(benchmark::State& state) {
    groupsRefreshOnAPublication(state, false);
}
BENCHMARK(groupsListRefreshOnAPublication)->Unit(benchmark::kMillisecond);

void groupsCompactRefreshOnAPublication(benchmark::State& state) {
    groupsRefreshOnAPublication(state, true);
}
BENCHMARK(groupsCompactRefreshOnAPublication)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
