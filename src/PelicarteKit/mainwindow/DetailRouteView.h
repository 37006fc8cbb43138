#pragma once

#include "PelicarteKit/navigation/SidebarSelection.h"

#include <QWidget>

namespace pelicarte {

class AppModel;
class WindowEventBus;
class WindowFocus;

// Shows one destination of the detail stack, and logs "route <label>" in category "nav" each time
// it comes on screen.
class DetailRouteView : public QWidget {
    Q_OBJECT

public:
    DetailRouteView(const SidebarSelection& selection, AppModel& model, WindowEventBus& bus,
                    WindowFocus& focus, QWidget* parent = nullptr);

    const SidebarSelection& selection() const { return m_selection; }

    // One server's session list.
    static QWidget* sessionList(const AppModel& model, const QUuid& serverId, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeContent(AppModel& model, WindowFocus& focus);

    SidebarSelection m_selection;
};

} // namespace pelicarte
