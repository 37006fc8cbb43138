#pragma once

#include "PelicarteCore/model/Server.h"

#include <QWidget>

class QMenu;
class QPushButton;
class QToolButton;

namespace pelicarte {

class PreferencesAsking;
class PreferencesReading;
class ServerConnections;
class SidebarView;
class TokenAccounts;
class SavedServersAsking;
class SavedServersReading;

// The sidebar's row that starts a new agent terminal on the quick-start server: the start button
// (Ctrl-click opens the terminal in its own window), the options menu of servers, launchers and
// agent accounts, and a context menu choosing the window.
class NewTerminalRow : public QWidget {
    Q_OBJECT

public:
    // What the row reads and changes of the model.
    struct Services {
        const SavedServersReading& savedServers;
        SavedServersAsking& savedServersAsking;
        ServerConnections& connections;
        const PreferencesReading& preferences;
        PreferencesAsking& preferencesAsking;
        TokenAccounts& tokenAccounts;
    };

    NewTerminalRow(SidebarView& sidebar, Services services, QWidget* parent);

    void setServer(const Server& server);
    const Server& server() const { return m_server; }
    QPushButton* startButton() const { return m_start; }
    QToolButton* optionsButton() const { return m_options; }
    QMenu* optionsMenu() const { return m_menu; }

    // The options menu's content for the row's server, built afresh from the model.
    void fillOptionsMenu(QMenu& menu);
    // The "Start with account…" part of it.
    void fillAccountSection(QMenu& menu);
    // The row's context menu.
    void fillContextMenu(QMenu& menu);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refreshStartButton();
    void showStartButton(bool creating);
    void refreshOpenMenu();

    SidebarView& m_sidebar;
    const Services m_services;
    Server m_server;
    QPushButton* m_start;
    QToolButton* m_options;
    QMenu* m_menu;
};

} // namespace pelicarte
