#pragma once

#include "PelicarteCore/model/Server.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pelicarte {

class ServerConnectionsAsking;
class ServerConnectionsReading;
class ServerRow;
class SidebarView;
class SavedServersAsking;
class SavedServersReading;
class StaleSnapshotsReading;

// The sidebar's "Servers" section: one row per shown server in stored order, the menu of hidden
// servers, and the add buttons. Rebuilt whenever the servers, the hidden set or a server's
// connection changes; rows are kept by server id.
class ServersSection : public QWidget {
    Q_OBJECT

public:
    ServersSection(SidebarView& sidebar, const ServerConnectionsReading& connections,
                   ServerConnectionsAsking& connectionsAsking,
                   const SavedServersReading& savedServers, SavedServersAsking& serversAsking,
                   const StaleSnapshotsReading& staleSnapshots, QWidget* parent);

    QList<ServerRow*> rows() const { return m_rowOrder; }
    QToolButton* hiddenServersButton() const { return m_hidden; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* addFirstButton() const { return m_addFirst; }

    // The servers in stored order whose ids are hidden.
    QList<Server> hiddenServers() const;
    void fillRowMenu(QMenu& menu, const Server& server);
    void fillHiddenMenu(QMenu& menu);

private:
    void rebuild();
    void showRowMenu(const Server& server, const QPoint& at);

    SidebarView& m_sidebar;
    const ServerConnectionsReading& m_connections;
    ServerConnectionsAsking& m_connectionsAsking;
    const SavedServersReading& m_savedServers;
    SavedServersAsking& m_serversAsking;
    const StaleSnapshotsReading& m_staleSnapshots;
    QVBoxLayout* m_rowLayout;
    QPushButton* m_addFirst;
    QToolButton* m_hidden;
    QMenu* m_hiddenMenu;
    QPushButton* m_add;
    QHash<QUuid, ServerRow*> m_rowsById;
    QList<ServerRow*> m_rowOrder;
};

} // namespace pelicarte
