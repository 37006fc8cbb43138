#pragma once

#include "PelicarteKit/mainwindow/PlaceholderView.h"

#include "PelicarteCore/model/SessionNavigationTarget.h"

namespace pelicarte {

class WindowFocus;

// Stands for a session's terminal pane and keeps the pane's promise to its window: the window's
// focus names the session while it is on screen and is cleared when it leaves.
class SessionPanePlaceholder : public PlaceholderView {
    Q_OBJECT

public:
    SessionPanePlaceholder(const SessionNavigationTarget& target, WindowFocus& focus,
                           QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SessionNavigationTarget m_target;
    WindowFocus& m_focus;
};

} // namespace pelicarte
