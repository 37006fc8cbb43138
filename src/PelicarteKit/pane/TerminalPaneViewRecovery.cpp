/*
 * Brings an agent conversation back inside the session this pane already shows, and supplies the
 * accounts a resume can use. The conversation reference and the chosen account become a command,
 * which the application model runs in the session. The outcome shows through three values: an
 * in-flight flag, an error text and the dismissal of the banner. While the flag is set, neither
 * another resume nor a reconnect starts.
 */
#include "PelicarteKit/pane/TerminalPaneView.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/TokenAccounts.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace pelicarte {

// Yields a reference only for the four agent kinds listed; other kinds count as unknown, so
// resumeAgentInPlace stops with its first message. A new kind must be added here before it can be
// resumed.
std::optional<ProviderSessionRef> TerminalPaneView::knownProviderSessionRefForResume() const {
    const auto ref = m_model.bestKnownProviderSessionRef(m_session.serverId, m_session.sessionName,
                                                         m_session.socketName);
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
    // An account without a priority ranks as the largest number and so sorts last: priorities 2,
    // none, 1 come out as 1, 2, none. Equal ranks fall back to the email address.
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
        m_model.tokenAccounts().tokenAccountsByServerId.get().value(m_session.serverId));
    accounts.removeIf([](const TokenAccount& account) {
        return account.status != TokenAccount::Status::ok || !account.priority;
    });
    return accounts;
}

QString TerminalPaneView::resumeAccountMenuLabel(const TokenAccount& account) {
    QString label = account.email;
    if (account.capacityLabel)
        label += QStringLiteral(" [") + *account.capacityLabel + QLatin1Char(']');
    if (account.pinnedUser)
        label += QStringLiteral(" — ") + *account.pinnedUser;
    return label;
}

QCoro::Task<void>
TerminalPaneView::resumeAgentInPlace(ExternalTerminalLaunch::ResumeAccountChoice account) {
    if (reconnectInFlight.get())
        co_return;
    const auto ref = knownProviderSessionRefForResume();
    if (!ref) {
        reconnectError.set(QStringLiteral("Don't know which supported conversation this tab was "
                                          "running. Use Reconnect to pick one."));
        co_return;
    }
    const auto command = ExternalTerminalLaunch::inPlaceResumeCommand(*ref, account);
    if (!command) {
        reconnectError.set(
            QStringLiteral("This assistant doesn't have a safe in-place resume command yet."));
        co_return;
    }
    // Set before the coroutine first suspends, so a second call made while the command runs
    // returns at the check above.
    reconnectInFlight.set(true);
    reconnectError.set(std::nullopt);
    // The view can be destroyed while the coroutine waits; after that no member may be touched,
    // not even to clear the flag.
    const QPointer<TerminalPaneView> alive(this);
    const AppModel::InPlaceResumeResult result = co_await m_model.resumeInPlace(
        m_session.serverId, m_session.sessionName, m_session.socketName, *command);
    if (!alive)
        co_return;
    reconnectInFlight.set(false);
    switch (result.kind) {
    case AppModel::InPlaceResumeKind::confirmed:
        reconnectBannerDismissed.set(true);
        break;
    case AppModel::InPlaceResumeKind::notConfirmed:
        reconnectError.set(
            QStringLiteral("Couldn’t confirm the resume — the conversation didn’t come back up. "
                           "Try again, or "
                           "use New terminal / Right-click → Pick a saved conversation."));
        break;
    // Cancelling shows no error and leaves the banner as it was.
    case AppModel::InPlaceResumeKind::cancelled:
        break;
    case AppModel::InPlaceResumeKind::unreachable:
        reconnectError.set(QStringLiteral("Couldn’t reach this session to resume it: ") +
                           result.message);
        break;
    }
}

void TerminalPaneView::startReconnect() {
    if (!reconnectInFlight.get() && m_seams.runReconnect)
        m_seams.runReconnect();
}

} // namespace pelicarte
