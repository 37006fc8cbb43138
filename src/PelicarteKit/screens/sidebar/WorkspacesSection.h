#pragma once

#include "PelicarteKit/screens/sidebar/WorkspaceSidebarRow.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pelicarte {

class NextTurnRedraw;
class SidebarView;
class WindowEventBus;
class WindowFocus;

// The sidebar's last section: "Waiting for you" with its count, the "All workspaces" and
// "Performance" overviews, one row per workspace (the one holding this window's session first,
// then name order) and the ways to add a workspace. Rows are kept by workspace id.
class WorkspacesSection : public QWidget {
    Q_OBJECT

public:
    // The section reads what its rows read.
    WorkspacesSection(SidebarView& sidebar, const WorkspaceSidebarRow::Services& services,
                      WindowEventBus& windowEvents, WindowFocus& windowFocus, QWidget* parent);

    // Redraws on the next turn, however many changes ask.
    void scheduleRefresh();
    void refreshNow();

    QList<WorkspaceSidebarRow*> rows() const { return m_rowOrder; }
    WorkspaceSidebarRow* row(const QUuid& workspaceId) const { return m_rows.value(workspaceId); }
    QToolButton* addButton() const { return m_plus; }
    QPushButton* addWorkspaceButton() const { return m_addWorkspace; }
    QPushButton* waitingButton() const { return m_waiting; }
    QLabel* waitingBadge() const { return m_waitingBadge; }
    QPushButton* allWorkspacesButton() const { return m_allWorkspaces; }
    QPushButton* performanceButton() const { return m_performance; }
    QLabel* emptyHint() const { return m_hint; }
    void fillAllWorkspacesMenu(QMenu& menu);

private:
    QPushButton* overviewButton(const QString& title, const QString& symbol);
    WorkspaceSidebarRow* makeRow();
    enum class RowRefresh { every, changed };
    void refreshRows(RowRefresh which);
    void refreshWorkspaces();
    void refreshWaitingBadge();

    SidebarView& m_sidebar;
    const WorkspaceSidebarRow::Services m_services;
    WindowEventBus& m_windowEvents;
    WindowFocus& m_windowFocus;
    NextTurnRedraw* m_refresh;
    NextTurnRedraw* m_workspacesRefresh;
    NextTurnRedraw* m_badgeRefresh;
    QToolButton* m_plus;
    QPushButton* m_waiting;
    QLabel* m_waitingBadge;
    QPushButton* m_allWorkspaces;
    QPushButton* m_performance;
    QLabel* m_hint;
    QVBoxLayout* m_rowLayout;
    QPushButton* m_addWorkspace;
    QHash<QUuid, WorkspaceSidebarRow*> m_rows;
    QList<WorkspaceSidebarRow*> m_rowOrder;
};

} // namespace pelicarte
