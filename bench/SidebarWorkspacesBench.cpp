// The sidebar's workspaces: a publication for 20 open workspaces of 100 filed sessions each (one
// session changed state) refreshes the section, target under 16 ms on the GUI thread, creating
// no widget for an unchanged line ("widgetsCreated" counts the widgets that one refresh added).
#include "EphemeralModel.h"
#include "OffscreenBenchMain.h"
#include "PublicationBench.h"

#include "PelicarteKit/mainwindow/RootView.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/shell/WindowEventBus.h"
#include "PelicarteKit/shell/WindowFocus.h"
#include "PelicarteKit/sidebar/SidebarView.h"
#include "PelicarteKit/sidebar/WorkspaceSidebarRow.h"
#include "PelicarteKit/sidebar/WorkspacesSection.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"
#include "support/model/SampledValues.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace pelicarte;

constexpr int sidebarBenchWorkspaces = 20;
constexpr int sidebarBenchItems = 100;

void sidebarWorkspacesRefreshOnAPublication(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    Server server;
    server.id = QUuid::createUuid();
    server.displayName = QStringLiteral("bench");
    model->savedServers().replaceServers({server});
    QList<Workspace> workspaces;
    QList<SessionStateKey> keys;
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
            keys.append({server.id, item.tmuxSessionName, std::nullopt});
            states.insert(keys.last(),
                          i % 2 ? AwaitingState::agentBusy : AwaitingState::agentReady);
        }
        workspaces.append(workspace);
    }
    model->workspaceList().replaceWorkspaces(workspaces);
    testing::SampledValues(model->statusSampling()).states(states);
    WindowEventBus bus;
    WindowFocus focus;
    SidebarView view(RootView::sidebarServices(*model), bus, focus);
    for (const Workspace& workspace : workspaces)
        view.setWorkspaceExpanded(workspace.id, true);
    view.resize(320, 900);
    view.show();
    QCoreApplication::processEvents();

    // The section refreshes once, from the event loop, after the publication lands.
    timePublications(
        state, view,
        [&](int round) {
            states[keys[round % keys.size()]] =
                round % 2 ? AwaitingState::agentAwaitingDecision : AwaitingState::agentBusy;
        },
        [&](int) { testing::SampledValues(model->statusSampling()).states(states); });
    qsizetype lines = 0;
    for (const WorkspaceSidebarRow* row : view.workspacesSection().rows())
        lines += row->lines().size();
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(sidebarWorkspacesRefreshOnAPublication)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
