#pragma once

#include "PelicarteKit/screens/pane/SessionSwitchTarget.h"

#include "PelicarteCore/model/Workspace.h"

#include <QList>
#include <QMenu>

#include <optional>

namespace pelicarte {

class SessionLabelsReading;
class WindowEventBus;
class WorkspaceListReading;
class SavedServersReading;
class SessionDiscoveryReading;

// The menu of a pane's title: other sessions to show in this window in place of the pane's,
// from the recently used, the workspaces and the pane's server, and the server's full list.
// Rebuilt each time it opens.
class SessionSwitcherMenu : public QMenu {
    Q_OBJECT

public:
    static constexpr int recentLimit = 6;

    struct PaneSession {
        QUuid serverId;
        QString sessionName;
        std::optional<QString> socketName;
    };

    SessionSwitcherMenu(PaneSession pane, const SavedServersReading& savedServers,
                        const SessionDiscoveryReading& directory,
                        const WorkspaceListReading& workspaceList,
                        const SessionLabelsReading& labels, WindowEventBus& windowEvents,
                        QWidget* parent = nullptr);

    // " · " and the server's display name; nothing for the pane's server or a nameless one.
    QString serverSuffix(const QUuid& serverId) const;
    QList<SessionSwitchTarget> recentTargets() const;
    std::optional<Workspace> activeWorkspace() const;
    QList<Workspace> otherWorkspaces() const;
    QList<SessionSwitchTarget> targets(const Workspace& workspace) const;
    QList<SessionSwitchTarget> otherSessionTargets() const;
    void rebuild();

signals:
    // "All sessions…": the host shows the server's full list (the sidebar's selection type lives
    // above the pane).
    void serverSessionsAsked(QUuid serverId);

private:
    bool isPaneSession(const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName) const;
    void addRows(QMenu& menu, const QList<SessionSwitchTarget>& rows);

    PaneSession m_pane;
    const SavedServersReading& m_savedServers;
    const SessionDiscoveryReading& m_directory;
    const WorkspaceListReading& m_workspaceList;
    const SessionLabelsReading& m_labels;
    WindowEventBus& m_windowEvents;
};

} // namespace pelicarte
