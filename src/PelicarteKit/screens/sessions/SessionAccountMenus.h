#pragma once

#include "PelicarteKit/screens/sessions/PendingReconnect.h"

#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/model/TmuxSession.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace pelicarte {

class TokenAccountsAsking;
class TokenAccountsReading;
class WorkspaceListReading;

// The two account submenus of a live session row of one server's list: "New terminal with
// account…" and "Reconnect on another account…", with the confirmation a reconnect waits for.
// New sessions open through openSession in the list's own window.
class SessionAccountMenus : public QObject {
    Q_OBJECT

public:
    using OpenSession = std::function<void(const SessionNavigationTarget&)>;

    SessionAccountMenus(const TokenAccountsReading& accounts, TokenAccountsAsking& accountsAsking,
                        const WorkspaceListReading& workspaces, const QUuid& serverId,
                        OpenSession openSession, QWidget* dialogParent);

    // Fills menu with the server's account rows; onPick gets the chosen account's e-mail.
    void accountPickerRows(QMenu& menu, std::function<void(const QString&)> onPick);
    void accountTerminalMenu(QMenu& menu);
    void reconnectAccountMenu(QMenu& menu, const TmuxSession& session);
    // Adds both submenus and a divider, as a live row's context menu holds them.
    void addSubmenus(QMenu& menu, const TmuxSession& session);

    void startTerminalUsingToken(const QString& email);
    void performReconnect(const PendingReconnect& request);

    const std::optional<PendingReconnect>& pendingReconnect() const { return m_pendingReconnect; }
    // Setting a request opens its confirmation; clearing closes it.
    void setPendingReconnect(std::optional<PendingReconnect> request);
    QMessageBox* reconnectDialog() const { return m_dialog; }

    static QString reconnectTitle();
    static QString reconnectButton(const QString& email);
    static QString reconnectMessage(const PendingReconnect& request);

private:
    void presentReconnectDialog();
    void openAccountSession(const std::optional<QString>& name);

    const TokenAccountsReading& m_accounts;
    TokenAccountsAsking& m_accountsAsking;
    const WorkspaceListReading& m_workspaces;
    QUuid m_serverId;
    OpenSession m_openSession;
    QPointer<QWidget> m_dialogParent;
    std::optional<PendingReconnect> m_pendingReconnect;
    QPointer<QMessageBox> m_dialog;
};

} // namespace pelicarte
