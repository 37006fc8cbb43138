#pragma once

#include "PelicarteKit/navigation/SidebarSelection.h"
#include "PelicarteKit/screens/sessions/SessionListView.h"
#include "PelicarteKit/screens/workspaces/WorkspaceCanvasView.h"

#include <QWidget>

namespace pelicarte {

class AppModel;
class PaneContributions;
class TerminalPaneView;
class WindowEventBus;
class WindowFocus;

// Shows one destination of the detail stack under its content's title, and logs "route <label>" in
// category "nav" each time it comes on screen.
class DetailRouteView : public QWidget {
    Q_OBJECT

public:
    // How the destination came on top: opened by the user, or uncovered because the one above
    // it left on its own, when its terminal waits for the user to pick it before it takes keys.
    enum class Arrival { opened, uncovered };

    // A session's or a canvas's pane is made with contributions, which outlive the view.
    DetailRouteView(const SidebarSelection& selection, AppModel& model, WindowEventBus& bus,
                    WindowFocus& focus, const PaneContributions& contributions,
                    Arrival arrival = Arrival::opened, QWidget* parent = nullptr);

    const SidebarSelection& selection() const { return m_selection; }
    // The session destination's pane; none for the others.
    TerminalPaneView* pane() const { return m_pane; }

    // What a server's session list and a workspace's canvas read of the model, as a route or the
    // stack's root shows them.
    static SessionListView::Services sessionListServices(AppModel& model);
    static WorkspaceCanvasView::Sources canvasSources(AppModel& model, WindowFocus& focus,
                                                      const PaneContributions& contributions);

Q_SIGNALS:
    // The destination's pane or canvas was dismissed: the stack goes back from it.
    void dismissRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeContent(AppModel& model, WindowEventBus& windowEvents, WindowFocus& focus,
                         const PaneContributions& contributions, Arrival arrival);

    SidebarSelection m_selection;
    TerminalPaneView* m_pane = nullptr;
};

} // namespace pelicarte
