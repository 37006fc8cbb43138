#include "PelicarteKit/screens/sessions/SessionAccountMenus.h"

#include "PelicarteKit/agents/TokenAccountsAsking.h"
#include "PelicarteKit/agents/TokenAccountsReading.h"
#include "PelicarteKit/screens/sessions/AccountMenuRows.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace pelicarte {

SessionAccountMenus::SessionAccountMenus(const TokenAccountsReading& accounts,
                                         TokenAccountsAsking& accountsAsking,
                                         const WorkspaceListReading& workspaces,
                                         const QUuid& serverId, OpenSession openSession,
                                         QWidget* dialogParent)
    : QObject(dialogParent), m_accounts(accounts), m_accountsAsking(accountsAsking),
      m_workspaces(workspaces), m_serverId(serverId), m_openSession(std::move(openSession)),
      m_dialogParent(dialogParent) {}

void SessionAccountMenus::accountPickerRows(QMenu& menu,
                                            std::function<void(const QString&)> onPick) {
    const AccountMenuRows::ServerTokens tokens =
        AccountMenuRows::serverTokens(m_accounts, m_serverId);
    const auto lookUp = [accounts = &m_accountsAsking, serverId = m_serverId] {
        AccountMenuRows::startLookup(*accounts, serverId);
    };
    if (tokens.accounts.isEmpty() && tokens.lookupRunning) {
        AccountMenuRows::addInertText(menu, tr("Looking up accounts…"));
        return;
    }
    if (tokens.accounts.isEmpty()) {
        if (const auto line = AccountMenuRows::outcomeText(tokens.outcome))
            AccountMenuRows::addInertText(menu, *line);
        connect(menu.addAction(tr("Look up available accounts")), &QAction::triggered, &menu,
                lookUp);
        return;
    }
    for (const TokenAccount& account : AccountMenuRows::sortedAccountTokensForMenu(tokens.accounts))
        AccountMenuRows::addAccountItem(menu, account,
                                        [onPick, email = account.email] { onPick(email); });
    menu.addSeparator();
    connect(menu.addAction(tr("Refresh account list")), &QAction::triggered, &menu, lookUp);
}

void SessionAccountMenus::accountTerminalMenu(QMenu& menu) {
    accountPickerRows(menu, [this](const QString& email) { startTerminalUsingToken(email); });
}

void SessionAccountMenus::reconnectAccountMenu(QMenu& menu, const TmuxSession& session) {
    accountPickerRows(
        menu, [this, name = session.name, socket = session.socketName](const QString& email) {
            setPendingReconnect(PendingReconnect{QUuid::createUuid(), name, socket, email});
        });
}

void SessionAccountMenus::addSubmenus(QMenu& menu, const TmuxSession& session) {
    accountTerminalMenu(*menu.addMenu(tr("New terminal with account…")));
    reconnectAccountMenu(*menu.addMenu(tr("Reconnect on another account…")), session);
    menu.addSeparator();
}

void SessionAccountMenus::startTerminalUsingToken(const QString& email) {
    const std::optional<QUuid> workspace = m_workspaces.activeWorkspaceId().get();
    TaskHandle::start([self = QPointer<SessionAccountMenus>(this), accounts = &m_accountsAsking,
                       serverId = m_serverId, email,
                       workspace](CancellationToken) -> QCoro::Task<void> {
        const std::optional<QString> name =
            co_await accounts->createSessionUsingToken(serverId, email, workspace);
        if (self)
            self->openAccountSession(name);
    });
}

void SessionAccountMenus::performReconnect(const PendingReconnect& request) {
    const std::optional<QUuid> workspace = m_workspaces.activeWorkspaceId().get();
    setPendingReconnect(std::nullopt);
    TaskHandle::start([self = QPointer<SessionAccountMenus>(this), accounts = &m_accountsAsking,
                       serverId = m_serverId, request,
                       workspace](CancellationToken) -> QCoro::Task<void> {
        // A named value: GCC 12 destroys a braced temporary of a co_await expression twice.
        TokenAccountsAsking::AccountSwitch change{.replacing = request.sessionName,
                                                  .socketName = request.socketName,
                                                  .withAccount = request.email,
                                                  .fileInto = workspace};
        const std::optional<QString> name =
            co_await accounts->reconnectSessionUsingToken(serverId, std::move(change));
        if (self)
            self->openAccountSession(name);
    });
}

void SessionAccountMenus::openAccountSession(const std::optional<QString>& name) {
    if (name && m_openSession)
        m_openSession({m_serverId, *name, m_accounts.accountSocket(), std::nullopt});
}

void SessionAccountMenus::setPendingReconnect(std::optional<PendingReconnect> request) {
    m_pendingReconnect = std::move(request);
    if (m_pendingReconnect) {
        presentReconnectDialog();
    } else if (m_dialog) {
        m_dialog->disconnect(this);
        m_dialog->close();
        m_dialog->deleteLater();
    }
}

void SessionAccountMenus::presentReconnectDialog() {
    if (m_dialog) {
        m_dialog->disconnect(this);
        m_dialog->deleteLater();
    }
    const PendingReconnect request = *m_pendingReconnect;
    m_dialog = new QMessageBox(QMessageBox::Warning, reconnectTitle(), reconnectTitle(),
                               QMessageBox::NoButton, m_dialogParent);
    m_dialog->setObjectName(QStringLiteral("reconnectAccountDialog"));
    m_dialog->setInformativeText(reconnectMessage(request));
    m_dialog->setTextFormat(Qt::PlainText);
    QPushButton* const confirm =
        m_dialog->addButton(reconnectButton(request.email), QMessageBox::DestructiveRole);
    QPushButton* const cancel = m_dialog->addButton(tr("Cancel"), QMessageBox::RejectRole);
    m_dialog->setDefaultButton(cancel);
    m_dialog->setEscapeButton(cancel);
    connect(confirm, &QPushButton::clicked, this, [this, request] { performReconnect(request); });
    // Any other way the dialog closes drops the request.
    connect(m_dialog, &QMessageBox::finished, this, [this] {
        if (m_pendingReconnect)
            setPendingReconnect(std::nullopt);
    });
    m_dialog->open();
}

QString SessionAccountMenus::reconnectTitle() {
    return tr("Reconnect on another account?");
}

QString SessionAccountMenus::reconnectButton(const QString& email) {
    return tr("Reconnect on ") + email;
}

QString SessionAccountMenus::reconnectMessage(const PendingReconnect& request) {
    // Plain text, not translated: the names go in as they are.
    return QStringLiteral("This stops “") + request.sessionName +
           QStringLiteral("” and the conversation running in it, then starts a fresh session on ") +
           request.email +
           QStringLiteral(". The current conversation can’t be moved to the new account, so it "
                          "will be lost.");
}

} // namespace pelicarte
