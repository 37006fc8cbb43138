// The sidebar's workspaces: a publication for 20 open workspaces of 100 filed sessions each (one
// session changed state) refreshes the section, target under 16 ms on the GUI thread, creating
// no widget for an unchanged line ("widgetsCreated" counts the widgets that one refresh added).
// The computed groups: one session's sample among 200 recently used ones, in the list variant with
// "In progress" and "Recently used" open, reads again only that session's entry rows
// ("entryRowsRead" counts the rows one sample made or read again, of "entryRows" shown).
#include "EphemeralModel.h"
#include "OffscreenBenchMain.h"
#include "PublicationBench.h"

#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/groups/GroupEntriesModel.h"
#include "PelicarteKit/screens/groups/PseudoWorkspaceRow.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/screens/sidebar/SpecialGroupsSection.h"
#include "PelicarteKit/screens/sidebar/WorkspaceSidebarRow.h"
#include "PelicarteKit/screens/sidebar/WorkspacesSection.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace pelicarte;

// The product, 20 × 100 = 2,000, is also the length of the key list the rounds walk through, so
// round 2,000 comes back to the session of round 0.
constexpr int sidebarBenchWorkspaces = 20;
constexpr int sidebarBenchItems = 100;

void sidebarWorkspacesRefreshOnAPublication(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    const Server server = benchServer();
    model->savedServersService().replaceServers({server});
    QList<Workspace> workspaces;
    QList<SessionStateKey> keys;
    // The seed and each round publish this whole map, so a round edits one entry in place and
    // leaves the other 1,999 as they were. The lambdas below capture it by reference.
    QHash<SessionStateKey, AwaitingState> states;
    for (int w = 0; w < sidebarBenchWorkspaces; ++w) {
        Workspace workspace;
        workspace.id = QUuid::createUuid();
        workspace.name = QStringLiteral("workspace %1").arg(w);
        for (int i = 0; i < sidebarBenchItems; ++i) {
            WorkspaceItem item;
            item.id = QUuid::createUuid();
            item.serverId = server.id;
            item.tmuxSessionName = QStringLiteral("w%1-s%2").arg(w).arg(i);
            item.cachedTitle = QStringLiteral("Task %1 of %2").arg(i).arg(w);
            workspace.items.append(item);
            // The key repeats the item's server id and tmux name; with another pair the state
            // would belong to a session that no workspace here files.
            keys.append({server.id, item.tmuxSessionName, std::nullopt});
            states.insert(keys.last(),
                          i % 2 ? AwaitingState::agentBusy : AwaitingState::agentReady);
        }
        workspaces.append(workspace);
    }
    model->workspaceListService().replaceWorkspaces(workspaces);
    testing::SampledValues(model->statusSamplingService()).states(states);
    WindowEventBus bus;
    WindowFocus focus;
    // Declared after the model, the bus and the focus, so the view is destroyed before them.
    SidebarView view(RootView::sidebarServices(*model), bus, focus, {});
    for (const Workspace& workspace : workspaces)
        view.setWorkspaceExpanded(workspace.id, true);
    view.resize(320, 900);
    view.show();
    // Handles what building and showing the view queued, so that this first work is not charged to
    // the first round.
    QCoreApplication::processEvents();

    // The section refreshes once, from the event loop, after the publication lands.
    timePublications(
        state, view,
        [&](int round) {
            // Keys were appended workspace by workspace, so rounds 0 to 99 stay in the first one
            // and round 100 enters the second. The parity is matched to the seed: round 0 takes a
            // ready session to busy, round 1 a busy one to awaiting a decision, so on the first
            // pass each round publishes a real change.
            states[keys[round % keys.size()]] =
                round % 2 ? AwaitingState::agentAwaitingDecision : AwaitingState::agentBusy;
        },
        [&](int) { testing::SampledValues(model->statusSamplingService()).states(states); });
    // Summed after the rounds, so the count adds no time to them.
    qsizetype lines = 0;
    for (const WorkspaceSidebarRow* row : view.workspacesSection().rows())
        lines += row->lines().size();
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(sidebarWorkspacesRefreshOnAPublication)->Unit(benchmark::kMillisecond);

constexpr int groupsBenchSessions = 200;

void specialGroupsRowsOnASample(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    const Server server = benchServer();
    model->savedServersService().replaceServers({server});
    QList<TmuxSession> listed;
    QList<SessionStateKey> keys;
    QHash<SessionStateKey, AwaitingState> states;
    // Read once, so that the offsets below are exact: s0 is the most recent, s199 is 199 seconds
    // older, and no two sessions tie.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < groupsBenchSessions; ++i) {
        TmuxSession session;
        session.name = QStringLiteral("s%1").arg(i);
        listed.append(session);
        keys.append({server.id, session.name, std::nullopt});
        states.insert(keys.last(), AwaitingState::agentBusy);
        model->favoritesService().noteRecentlyUsed(server.id, session.name, std::nullopt,
                                                   now.addSecs(-i));
    }
    testing::listSessions(model->sessionDirectoryService(), {{server.id, listed}});
    testing::SampledValues(model->statusSamplingService()).states(states);
    // Set before the view is built, so the groups start in the list variant.
    model->standardDefaultsAsking().set(QStringLiteral("pelicarte.compactSpecialGroups"), false);
    WindowEventBus bus;
    WindowFocus focus;
    SidebarView view(RootView::sidebarServices(*model), bus, focus, {});
    view.setPseudoExpansion(PseudoWorkspaceKind::inProgress, true);
    view.specialGroups().refresh();
    view.resize(320, 900);
    view.show();
    QCoreApplication::processEvents();

    qsizetype read = 0;
    qsizetype shown = 0;
    for (const PseudoWorkspaceRow* group : view.specialGroups().shownGroupRows()) {
        const GroupEntriesModel* const entries = &group->shownEntries();
        shown += entries->rowCount();
        // Connected after the first fill, so that the rows made by it are left out. Both ends of
        // the range are inclusive, hence the + 1: a change from row 3 to row 5 adds 3.
        QObject::connect(entries, &QAbstractItemModel::dataChanged,
                         [&read](const QModelIndex& top, const QModelIndex& bottom) {
                             read += bottom.row() - top.row() + 1;
                         });
        // A row that enters a group is an insertion and not changed data, so it needs its own
        // count. Removals are not connected and add nothing.
        QObject::connect(
            entries, &QAbstractItemModel::rowsInserted,
            [&read](const QModelIndex&, int first, int last) { read += last - first + 1; });
    }
    // Each round one session turns ready or busy again, moving between the two status groups.
    timePublications(
        state, view,
        [&](int round) {
            // Dividing by two gives a session two rounds in a row: round 0 turns s0 ready, round 1
            // turns it busy again, round 2 starts on s1. At most one session is therefore away
            // from busy at a time. The reference writes straight into the map that is published
            // next.
            AwaitingState& sampled = states[keys[(round / 2) % keys.size()]];
            sampled = sampled == AwaitingState::agentBusy ? AwaitingState::agentReady
                                                          : AwaitingState::agentBusy;
        },
        [&](int) { testing::SampledValues(model->statusSamplingService()).states(states); });
    state.counters["entryRows"] = static_cast<double>(shown);
    // The total over all rounds is divided by the iteration count, while entryRows above is a
    // plain count taken before the rounds.
    state.counters["entryRowsRead"] =
        benchmark::Counter(static_cast<double>(read), benchmark::Counter::kAvgIterations);
}
BENCHMARK(specialGroupsRowsOnASample)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
