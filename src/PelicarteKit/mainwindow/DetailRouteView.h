#pragma once

#include "PelicarteKit/navigation/SidebarSelection.h"
#include "PelicarteKit/sessions/SessionListView.h"
#include "PelicarteKit/workspaces/WorkspaceCanvasView.h"

#include <QWidget>

namespace pelicarte {

class AppModel;
class WindowEventBus;
class WindowFocus;

// Shows one destination of the detail stack under its content's title, and logs "route <label>" in
// category "nav" each time it comes on screen.
class DetailRouteView : public QWidget {
    Q_OBJECT

public:
    DetailRouteView(const SidebarSelection& selection, AppModel& model, WindowEventBus& bus,
                    WindowFocus& focus, QWidget* parent = nullptr);

    const SidebarSelection& selection() const { return m_selection; }

    // What a server's session list and a workspace's canvas read of the model, as a route or the
    // stack's root shows them.
    static SessionListView::Services sessionListServices(AppModel& model);
    static WorkspaceCanvasView::Sources canvasSources(AppModel& model, WindowFocus& focus);

Q_SIGNALS:
    // The destination's pane or canvas was dismissed: the stack goes back from it.
    void dismissRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeContent(AppModel& model, WindowEventBus& windowEvents, WindowFocus& focus);

    SidebarSelection m_selection;
};

} // namespace pelicarte
