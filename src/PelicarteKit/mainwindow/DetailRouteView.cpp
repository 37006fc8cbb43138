/*
 * Turns one sidebar selection into the widget that fills the detail column. The constructor copies
 * the selection, builds the matching content once and lays it out edge to edge; the content does
 * not change afterwards, so showing another destination takes another instance. Showing the view
 * only writes a log entry, with the label taken from the stored selection.
 */
#include "PelicarteKit/mainwindow/DetailRouteView.h"

#include "PelicarteKit/mainwindow/PlaceholderView.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/pane/TerminalPaneView.h"
#include "PelicarteKit/performance/PerformanceView.h"
#include "PelicarteKit/sessions/SessionListView.h"
#include "PelicarteKit/settings/SettingsView.h"
#include "PelicarteKit/workspaces/WorkspaceCanvasView.h"
#include "PelicarteKit/workspaces/WorkspacesOverviewView.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace pelicarte {

DetailRouteView::DetailRouteView(const SidebarSelection& selection, AppModel& model,
                                 WindowEventBus& windowEvents, WindowFocus& focus, QWidget* parent)
    : QWidget(parent), m_selection(selection) {
    // The same object name for every destination; selection() tells one route from another.
    setObjectName(QStringLiteral("route"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // makeContent reads m_selection, which the initialiser list has already set by this point.
    layout->addWidget(makeContent(model, windowEvents, focus));
}

void DetailRouteView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them keeps the log to real navigation: opening a route and then
    // minimising and restoring the window gives one "route" entry, not two.
    if (!event->spontaneous())
        DiagnosticLog::shared().record(DiagnosticLog::Level::info, QStringLiteral("nav"),
                                       QStringLiteral("route ") + m_selection.diagnosticLabel());
}

QWidget* DetailRouteView::makeContent(AppModel& model, WindowEventBus& windowEvents,
                                      WindowFocus& focus) {
    using Case = SidebarSelection::Case;
    // There is no default label, so a compiler that checks enum switches can point out a newly
    // added kind that has no view here.
    switch (m_selection.kind()) {
    case Case::session: {
        // Only a session selection is read through target(), and only server and workspace
        // selections through id(). The optional is dereferenced unchecked, so a selection of these
        // kinds has to carry its value.
        const SessionNavigationTarget& target = *m_selection.target();
        return new TerminalPaneView(
            {target.serverId, target.sessionName, target.socketName, target.title}, model,
            windowEvents, focus, {}, this);
    }
    case Case::server:
        return new SessionListView(*m_selection.id(), model, windowEvents, {}, this);
    case Case::workspace:
        return new WorkspaceCanvasView(*m_selection.id(), model, windowEvents, focus, this);
    case Case::workspaceOverview:
        return new PlaceholderView(tr("Workspace overview"),
                                   tr("Cards of this workspace's sessions appear here."), this);
    case Case::groupOverview:
        return new PlaceholderView(tr("Group overview"),
                                   tr("Cards of this group's sessions appear here."), this);
    case Case::settings:
        return new SettingsView(model, this);
    case Case::allWorkspaces:
        return new WorkspacesOverviewView(model, windowEvents, this);
    case Case::performance:
        return new PerformanceView(model, {}, this);
    case Case::waitingForYouSummary:
        return new PlaceholderView(tr("Waiting for you"),
                                   tr("Every session that waits on you appears here."), this);
    }
    // Reached only for a kind that matches no case; an empty widget keeps the layout from being
    // given a null pointer.
    return new QWidget(this);
}

} // namespace pelicarte
