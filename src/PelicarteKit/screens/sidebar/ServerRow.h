#pragma once

#include "PelicarteKit/screens/groups/SidebarRowFrame.h"
#include "PelicarteKit/screens/sidebar/ServerRowStatus.h"

#include "PelicarteCore/model/Server.h"

class QLabel;

namespace pelicarte {

class ElidingLabel;

// One server of the sidebar: the default star or the rack symbol, the name, the address line and
// a glyph for the connection. Reads nothing but what it is given. Takes the keyboard focus:
// Return, Enter and Space open the server, the context-menu key asks for its menu, and the up and
// down arrows move to the neighbouring control.
class ServerRow : public SidebarRowFrame {
    Q_OBJECT

public:
    ServerRow(const Server& server, ServerRowStatus status, QWidget* parent = nullptr);

    void update(const Server& server, ServerRowStatus status);
    const Server& server() const { return m_server; }
    ServerRowStatus status() const { return m_status; }

    // "user@host", with ":port" when the port is not 22.
    static QString addressLine(const Server& server);
    // The symbol the trailing glyph shows ("" for none, "progress" for the spinner) and its help.
    static QString statusSymbol(ServerRowStatus status);
    static QString statusHelp(ServerRowStatus status);
    static QString iconHelp(bool isDefault);

Q_SIGNALS:
    void activated();

protected:
    void keyActivated(Qt::KeyboardModifiers) override { Q_EMIT activated(); }
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Server m_server;
    ServerRowStatus m_status = ServerRowStatus::none;
    QLabel* m_icon;
    QLabel* m_name;
    ElidingLabel* m_address;
    QWidget* m_glyphSlot;
};

} // namespace pelicarte
