/*
 * Builds the one widget that shows a given SidebarSelection and fills the route with it. The
 * constructor stores the selection, then makeContent switches on its kind and hands the chosen
 * view what it needs from the AppModel, with small helpers gathering the larger sets of services.
 * The content's window title is copied to the route and followed from then on. A terminal pane's
 * dismiss callback and a canvas's close request both come out as dismissRequested, so the stack
 * has a single signal to go back on. The content is made once, so another destination needs
 * another route.
 */
#include "PelicarteKit/screens/mainwindow/DetailRouteView.h"

#include "PelicarteKit/background/SessionRefreshing.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/performancehistory/PerformanceSnapshots.h"
#include "PelicarteKit/performancehistory/views/PerformanceView.h"
#include "PelicarteKit/screens/mainwindow/SettingsViewServices.h"
#include "PelicarteKit/screens/mainwindow/WaitingCardServices.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/screens/sessions/SessionListView.h"
#include "PelicarteKit/screens/settings/SettingsView.h"
#include "PelicarteKit/screens/waiting/WaitingForYouSummaryView.h"
#include "PelicarteKit/screens/waiting/WorkspaceOverviewView.h"
#include "PelicarteKit/screens/workspaces/WorkspaceCanvasView.h"
#include "PelicarteKit/screens/workspaces/WorkspacesOverviewView.h"
#include "PelicarteKit/sessiongroups/SessionGroupsReading.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// The cards of this window: "Open" on its own bus, new windows through the model's request.
WaitingCardEnvironment waitingCardEnvironment(AppModel& model, WindowEventBus& windowEvents) {
    WaitingCardEnvironment environment = waitingCardServices(model, windowEvents);
    // The callback is kept in the environment, so it holds the model through a QPointer: a call
    // made after the model is destroyed does nothing.
    environment.openWindow = [target = QPointer<AppModel>(&model)](const SessionWindowKey& key) {
        if (target)
            target->sessionWindowsAsking().publishSessionWindowOpenRequest(key);
    };
    return environment;
}

// Shared by the workspace and the group overview, so both read the model the same way and differ
// only in the Source they are given.
WorkspaceOverviewView::Sources overviewSources(AppModel& model) {
    return {.groups = model.sessionGroups(),
            .workspaces = model.workspaceList(),
            .groupInputs = SessionGroupInputs::of(model)};
}

} // namespace

// m_selection has to be set before the body runs, because makeContent reads it to choose the view.
// The arrival is passed on and not stored, as it matters only while a session's pane is being
// made.
DetailRouteView::DetailRouteView(const SidebarSelection& selection, AppModel& model,
                                 WindowEventBus& windowEvents, WindowFocus& focus,
                                 const PaneContributions& contributions, Arrival arrival,
                                 QWidget* parent)
    : QWidget(parent), m_selection(selection) {
    setObjectName(QStringLiteral("route"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* const content = makeContent(model, windowEvents, focus, contributions, arrival);
    layout->addWidget(content);
    // The destination's title is the one its window shows.
    setWindowTitle(content->windowTitle());
    // Connected after the copy above: a title the content set in its own constructor was announced
    // before there was a listener, so the copy catches that one and this connection the later
    // ones.
    connect(content, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
}

void DetailRouteView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them keeps the log to the shows the application itself caused.
    if (!event->spontaneous())
        DiagnosticLog::shared().record(DiagnosticLog::Level::info, QStringLiteral("nav"),
                                       QStringLiteral("route ") + m_selection.diagnosticLabel());
}

// The values are matched by position, so a change in the order of the members of Services needs
// the same change here.
SessionListView::Services DetailRouteView::sessionListServices(AppModel& model) {
    return {model.savedServers(),
            model.sessionDirectory(),
            model.staleSnapshots(),
            model.statusSampling(),
            model.workspaceList(),
            model.workspaceListAsking(),
            model.serverConnections(),
            model.serverConnectionsAsking(),
            model.sessionLabels(),
            model.sessionTitles(),
            model.sessionWindowsAsking(),
            model.favorites(),
            model.favoritesAsking(),
            model.sessionViewingAsking(),
            model.sessionDiscoveryAsking(),
            model.sessionCreationAsking(),
            model.tokenAccounts(),
            model.tokenAccountsAsking(),
            [&discovery = model.sessionRefreshing()](QUuid id) {
                // The capture refers to the refresher itself and not to the model parameter, so
                // the callback stays usable after this function returns, for as long as the
                // refresher lives.
                return discovery.refreshSessions(id);
            }};
}

WorkspaceCanvasView::Sources
DetailRouteView::canvasSources(AppModel& model, WindowFocus& focus,
                               const PaneContributions& contributions) {
    // Positional like the session list's services. The focus and the contributions are handed
    // through from the caller, since they belong to the window and not to the model.
    return {model.workspaceList(),
            model.staleSnapshots(),
            model.sessionLabels(),
            model.sessionWindowsAsking(),
            SessionGroupInputs::of(model),
            terminalPaneServicesOf(model),
            contributions,
            focus};
}

// Each branch makes its view a child of this route, so Qt deletes it with the route and the caller
// only has to lay it out. The target, id and group are dereferenced without a test: a selection
// must carry the value that goes with its kind.
QWidget* DetailRouteView::makeContent(AppModel& model, WindowEventBus& windowEvents,
                                      WindowFocus& focus, const PaneContributions& contributions,
                                      Arrival arrival) {
    using Case = SidebarSelection::Case;
    const auto dismiss = [this] { Q_EMIT dismissRequested(); };
    switch (m_selection.kind()) {
    case Case::session: {
        const SessionNavigationTarget target = *m_selection.target();
        TerminalPaneView::Seams seams;
        seams.dismiss = dismiss;
        // An uncovered session gets false here and an opened one true, so a pane that comes back
        // because the one above it ended does not take the keys being typed.
        seams.takesKeyboardOnAppearance = arrival == Arrival::opened;
        // Also kept in m_pane, which pane() returns. The other branches leave that member at its
        // null default.
        m_pane = new TerminalPaneView(
            {target.serverId, target.sessionName, target.socketName, target.title},
            terminalPaneServicesOf(model), contributions, windowEvents, focus, std::move(seams),
            this);
        return m_pane;
    }
    case Case::server:
        return new SessionListView(*m_selection.id(), sessionListServices(model), windowEvents,
                                   SystemClock::shared(), this);
    case Case::workspace: {
        auto* const canvas = new WorkspaceCanvasView(
            *m_selection.id(), canvasSources(model, focus, contributions), windowEvents, this);
        // A signal connected straight to a signal: the canvas's request is emitted again as the
        // route's own, with no slot between.
        connect(canvas, &WorkspaceCanvasView::closeRequested, this,
                &DetailRouteView::dismissRequested);
        return canvas;
    }
    case Case::workspaceOverview:
        return new WorkspaceOverviewView(
            WorkspaceOverviewView::Source::workspace(*m_selection.id()),
            waitingCardEnvironment(model, windowEvents), overviewSources(model), this);
    case Case::groupOverview:
        return new WorkspaceOverviewView(WorkspaceOverviewView::Source::group(*m_selection.group()),
                                         waitingCardEnvironment(model, windowEvents),
                                         overviewSources(model), this);
    case Case::settings:
        return new SettingsView(settingsViewServices(model), this);
    case Case::allWorkspaces:
        return new WorkspacesOverviewView({model.workspaceList(), model.workspaceListAsking(),
                                           model.sessionGroups(), model.sessionLabels(),
                                           SessionGroupInputs::of(model)},
                                          windowEvents, this);
    case Case::performance:
        return new PerformanceView({.history = model.performanceSnapshots(),
                                    .defaults = &model.standardDefaults(),
                                    .defaultsAsking = &model.standardDefaultsAsking(),
                                    .groupInputs = SessionGroupInputs::of(model)},
                                   SystemClock::shared(), this);
    case Case::waitingForYouSummary:
        return new WaitingForYouSummaryView(waitingCardEnvironment(model, windowEvents),
                                            {.groups = model.sessionGroups(),
                                             .groupInputs = SessionGroupInputs::of(model),
                                             .preferences = model.preferences(),
                                             .preferencesAsking = model.preferencesAsking(),
                                             .focusRun = model.focusRun()},
                                            this);
    }
    // Reached only when the kind matches no case. With no default label, compilers can warn about
    // an enumerator that lacks a branch, and the empty widget gives the constructor something to
    // lay out and read a title from.
    return new QWidget(this);
}

} // namespace pelicarte
