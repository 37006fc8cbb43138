#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"

#include "PelicarteKit/agents/TokenAccountsAsking.h"
#include "PelicarteKit/agents/TokenAccountsReading.h"
#include "PelicarteKit/recovery/SessionRecoveryAsking.h"
#include "PelicarteKit/recovery/SessionRecoveryReading.h"
#include "PelicarteKit/resume/AccountResumeAsking.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>

#include <algorithm>
#include <limits>

namespace pelicarte {

std::optional<ProviderSessionRef> TerminalPaneView::knownProviderSessionRefForResume() const {
    const auto ref = m_services.labels.bestKnownProviderSessionRef(
        m_session.serverId, m_session.sessionName, m_session.socketName);
    if (!ref || !ref->isUsable())
        return std::nullopt;
    switch (ref->agentKind) {
    case AgentKind::claude:
    case AgentKind::codex:
    case AgentKind::gemini:
    case AgentKind::qwen:
        return ref;
    default:
        return std::nullopt;
    }
}

QList<TokenAccount> TerminalPaneView::accountsInMenuOrder(QList<TokenAccount> accounts) {
    const auto rank = [](const TokenAccount& account) {
        return account.priority.value_or(std::numeric_limits<qint64>::max());
    };
    std::stable_sort(accounts.begin(), accounts.end(),
                     [&](const TokenAccount& a, const TokenAccount& b) {
                         if (rank(a) != rank(b))
                             return rank(a) < rank(b);
                         return a.email < b.email;
                     });
    return accounts;
}

QList<TokenAccount> TerminalPaneView::resumableAccounts() const {
    QList<TokenAccount> accounts = accountsInMenuOrder(
        m_services.tokenAccounts.tokenAccountsByServerId().get().value(m_session.serverId));
    accounts.removeIf([](const TokenAccount& account) {
        return account.status != TokenAccount::Status::ok || !account.priority;
    });
    return accounts;
}

QCoro::Task<void>
TerminalPaneView::resumeAgentInPlace(ExternalTerminalLaunch::ResumeAccountChoice account) {
    if (m_reconnectInFlight.get())
        co_return;
    const auto ref = knownProviderSessionRefForResume();
    if (!ref) {
        m_reconnectError.set(QStringLiteral("Don't know which supported conversation this tab was "
                                            "running. Use Reconnect to pick one."));
        co_return;
    }
    const auto command = ExternalTerminalLaunch::inPlaceResumeCommand(*ref, account);
    if (!command) {
        m_reconnectError.set(
            QStringLiteral("This assistant doesn't have a safe in-place resume command yet."));
        co_return;
    }
    m_reconnectInFlight.set(true);
    m_reconnectError.set(std::nullopt);
    const QPointer<TerminalPaneView> alive(this);
    const AccountResumeAsking::InPlaceResumeResult result =
        co_await m_services.accountResume.resumeInPlace(m_session.serverId, m_session.sessionName,
                                                        m_session.socketName, *command);
    if (!alive)
        co_return;
    m_reconnectInFlight.set(false);
    switch (result.kind) {
    case AccountResumeAsking::InPlaceResumeKind::confirmed:
        m_reconnectBannerDismissed.set(true);
        break;
    case AccountResumeAsking::InPlaceResumeKind::notConfirmed:
        m_reconnectError.set(
            QStringLiteral("Couldn’t confirm the resume — the conversation didn’t come back up. "
                           "Try again, or "
                           "use New terminal / Right-click → Pick a saved conversation."));
        break;
    case AccountResumeAsking::InPlaceResumeKind::cancelled:
        break;
    case AccountResumeAsking::InPlaceResumeKind::unreachable:
        m_reconnectError.set(QStringLiteral("Couldn’t reach this session to resume it: ") +
                             result.message);
        break;
    }
}

void TerminalPaneView::startResumeInPlace(ExternalTerminalLaunch::ResumeAccountChoice account) {
    TaskHandle::start(
        [pane = QPointer<TerminalPaneView>(this), account](CancellationToken) -> QCoro::Task<void> {
            if (pane)
                co_await pane->resumeAgentInPlace(account);
        });
}

namespace {

std::optional<QString> recoveryErrorText(const OneClickRecoverError& error) {
    using Kind = OneClickRecoverError::Kind;
    switch (error.kind) {
    case Kind::sessionDidNotAppear:
        return QStringLiteral("Couldn't move this conversation to a fresh account — the new "
                              "terminal \"%1\" never came up. The conversation may not be "
                              "reachable from any healthy account right now, or every account in "
                              "the pool is rate-limited. Try Right-click → Pick a saved "
                              "conversation to rescue it manually.")
            .arg(error.detail);
    case Kind::other:
        return QStringLiteral("Couldn't reconnect: ") + error.detail;
    case Kind::cancelled:
        return std::nullopt;
    case Kind::noIdentifyingInfo:
        return QStringLiteral("Not enough information to identify the conversation. Try "
                              "Right-click → Pick a saved conversation.");
    case Kind::helperMissing:
        return QStringLiteral(
            "The recovery helper for this assistant isn't installed on this server.");
    case Kind::unsupportedProvider:
        return QStringLiteral("This assistant doesn't have a verified recovery command yet. Try "
                              "Right-click → Pick a saved conversation.");
    }
    return std::nullopt;
}

QCoro::Task<OneClickRecoverOutcome>
recoverListedAgent(SessionRecoveryAsking& recovery, QUuid serverId, KCRScriptParser::Entry entry) {
    try {
        const std::optional<QString> name =
            co_await recovery.recoverAgentSession(serverId, std::move(entry), std::nullopt);
        if (!name)
            co_return OneClickRecoverError{OneClickRecoverError::Kind::helperMissing, {}};
        co_return OneClickRecoverResult{*name, OneClickRecoverResult::Strategy::exactSessionId, {}};
    } catch (const CancellationError&) {
        co_return OneClickRecoverError{OneClickRecoverError::Kind::cancelled, {}};
    } catch (const std::exception& error) {
        co_return OneClickRecoverError{OneClickRecoverError::Kind::other,
                                       QString::fromUtf8(error.what())};
    }
}

} // namespace

QCoro::Task<void> TerminalPaneView::runReconnect() {
    if (m_reconnectInFlight.get())
        co_return;
    m_reconnectInFlight.set(true);
    m_reconnectError.set(std::nullopt);
    const QPointer<TerminalPaneView> alive(this);
    const Session session = m_session;
    SessionRecoveryAsking& recovery = m_services.recoveryAsking;
    const QuickRecoveryTarget target = m_services.recovery.quickRecoveryTarget(
        session.serverId, session.sessionName, session.socketName);
    OneClickRecoverOutcome outcome;
    switch (target.kind) {
    case QuickRecoveryTarget::Kind::claude:
        outcome = co_await recovery.quickRecoverClaudeSession(session.serverId, session.sessionName,
                                                              session.socketName, std::nullopt,
                                                              target.claudeRef);
        break;
    case QuickRecoveryTarget::Kind::agent:
        outcome = co_await recoverListedAgent(recovery, session.serverId, target.entry);
        break;
    case QuickRecoveryTarget::Kind::unsupported:
        outcome = OneClickRecoverError{OneClickRecoverError::Kind::unsupportedProvider, {}};
        break;
    case QuickRecoveryTarget::Kind::unknown:
        outcome = OneClickRecoverError{OneClickRecoverError::Kind::noIdentifyingInfo, {}};
        break;
    }
    if (!alive)
        co_return;
    m_reconnectInFlight.set(false);
    if (const auto* recovered = std::get_if<OneClickRecoverResult>(&outcome)) {
        openSession(recovered->newTmuxSessionName, std::nullopt);
        co_return;
    }
    if (const std::optional<QString> text =
            recoveryErrorText(std::get<OneClickRecoverError>(outcome)))
        m_reconnectError.set(*text);
}

void TerminalPaneView::startReconnect() {
    TaskHandle::start(
        [pane = QPointer<TerminalPaneView>(this)](CancellationToken) -> QCoro::Task<void> {
            if (pane)
                co_await pane->runReconnect();
        });
}

void TerminalPaneView::openSession(const QString& sessionName,
                                   const std::optional<QString>& socketName) {
    m_windowEvents.openSession(
        SessionNavigationTarget{m_session.serverId, sessionName, socketName, std::nullopt});
}

// ---- Account switch ----

QWidget* TerminalPaneView::buildAccountSwitchMenu() {
    auto* const control = new QWidget(this);
    auto* const stack = new QStackedLayout(control);
    auto* const button = new QPushButton(QStringLiteral("Reconnect on another account…"), control);
    button->setObjectName(QStringLiteral("accountSwitchButton"));
    button->setToolTip(QStringLiteral("Move this session onto a different account — useful when "
                                      "the one it was on hit its usage limit"));
    auto* const menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("accountSwitchMenu"));
    button->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillAccountSwitchMenu(*menu); });
    auto* const busy = new QProgressBar(control);
    busy->setObjectName(QStringLiteral("accountSwitchProgress"));
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(button->sizeHint().width());
    busy->setAccessibleName(QStringLiteral("Reconnecting on another account"));
    stack->addWidget(button);
    stack->addWidget(busy);
    m_accountSwitchInFlight.subscribe(control, [control, stack, button, busy](bool running) {
        control->setEnabled(!running);
        stack->setCurrentWidget(running ? static_cast<QWidget*>(busy) : button);
    });
    return control;
}

void TerminalPaneView::fillAccountSwitchMenu(QMenu& menu) {
    menu.clear();
    const QList<TokenAccount> accounts =
        m_services.tokenAccounts.tokenAccountsByServerId().get().value(m_session.serverId);
    if (accounts.isEmpty() &&
        m_services.tokenAccounts.tokenRefreshInFlight().get().contains(m_session.serverId)) {
        menu.addAction(QStringLiteral("Looking up accounts…"))->setEnabled(false);
        return;
    }
    if (accounts.isEmpty()) {
        if (const std::optional<QString> line = TokenAccountsReading::lookupOutcomeText(
                m_services.tokenAccounts.tokenLookupOutcomeByServerId().get().value(
                    m_session.serverId, TokenLookupOutcome::notRun)))
            menu.addAction(*line)->setEnabled(false);
        connect(menu.addAction(QStringLiteral("Look up available accounts")), &QAction::triggered,
                this, &TerminalPaneView::refreshAccountList);
        return;
    }
    for (const TokenAccount& account : accountsInMenuOrder(accounts)) {
        QAction* const row = menu.addAction(resumeAccountMenuLabel(account));
        row->setEnabled(account.status == TokenAccount::Status::ok);
        connect(row, &QAction::triggered, this,
                [this, email = account.email] { performReconnectUsingAccount(email); });
    }
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("Refresh account list")), &QAction::triggered, this,
            &TerminalPaneView::refreshAccountList);
}

void TerminalPaneView::refreshAccountList() {
    TaskHandle::start([accounts = &m_services.tokenAccountsAsking,
                       serverId = m_session.serverId](CancellationToken) -> QCoro::Task<void> {
        co_await accounts->refreshTokenInventory(serverId);
    });
}

void TerminalPaneView::performReconnectUsingAccount(const QString& email) {
    if (m_accountSwitchInFlight.get())
        return;
    m_accountSwitchInFlight.set(true);
    m_accountSwitchError.set(std::nullopt);
    TokenAccountsAsking::AccountSwitch change{m_session.sessionName, m_session.socketName, email,
                                              m_services.workspaces.activeWorkspaceId().get()};
    TaskHandle::start([pane = QPointer<TerminalPaneView>(this),
                       accounts = &m_services.tokenAccountsAsking, serverId = m_session.serverId,
                       socket = m_services.tokenAccounts.accountSocket(),
                       change](CancellationToken) -> QCoro::Task<void> {
        std::optional<QString> name;
        bool threw = false;
        try {
            name = co_await accounts->reconnectSessionUsingToken(serverId, change);
        } catch (...) {
            threw = true;
        }
        if (!pane)
            co_return;
        pane->m_accountSwitchInFlight.set(false);
        if (threw)
            co_return;
        if (name)
            pane->openSession(*name, socket);
        else
            pane->m_accountSwitchError.set(QStringLiteral("Couldn't start a session on ") +
                                           change.withAccount +
                                           QStringLiteral(". It may be at its limit or unreachable "
                                                          "— try another account."));
    });
}

} // namespace pelicarte
