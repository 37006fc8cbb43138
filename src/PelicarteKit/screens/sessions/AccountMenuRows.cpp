/*
 * Turns published account data into menu items. rowParts is the single source of a label: rowText
 * joins its parts for the action's text, and AccountMenuRow paints them one by one. addAccountItem
 * ties both to an action, while serverTokens gathers what is currently published for a server and
 * startLookup sets a refresh going. The functions keep no state between calls.
 */
#include "PelicarteKit/screens/sessions/AccountMenuRows.h"

#include "PelicarteKit/agents/TokenAccountsAsking.h"
#include "PelicarteKit/agents/TokenAccountsReading.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/sessions/AccountMenuRow.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/model/TextOrder.h"

#include <QAction>
#include <QMenu>
#include <QWidgetAction>

#include <algorithm>
#include <limits>

namespace pelicarte::AccountMenuRows {

QList<TokenAccount> sortedAccountTokensForMenu(QList<TokenAccount> accounts) {
    // Priorities 2, none and 1 come out as 1, 2, none. An explicit priority of this largest value
    // would tie with none, leaving the e-mail to decide.
    static constexpr qint64 none = std::numeric_limits<qint64>::max();
    std::stable_sort(accounts.begin(), accounts.end(),
                     [](const TokenAccount& a, const TokenAccount& b) {
                         const qint64 left = a.priority.value_or(none);
                         const qint64 right = b.priority.value_or(none);
                         if (left != right)
                             return left < right;
                         return TextOrder::less(a.email, b.email);
                     });
    return accounts;
}

QList<RowPart> rowParts(const TokenAccount& account) {
    QList<RowPart> parts{{account.email, RowPart::Style::primary}};
    // A capacity label of 5x becomes [5x]; an absent one adds no part, so no empty brackets or
    // extra gap appear.
    if (account.capacityLabel)
        parts.append({QLatin1Char('[') + *account.capacityLabel + QLatin1Char(']'),
                      RowPart::Style::secondary});
    if (account.pinnedUser)
        parts.append({QObject::tr("as ") + *account.pinnedUser, RowPart::Style::secondary});
    const QString word = TokenAccount::shortLabel(account.status);
    if (!word.isEmpty())
        parts.append({word, RowPart::Style::status});
    return parts;
}

QString rowText(const TokenAccount& account) {
    QStringList texts;
    for (const RowPart& part : rowParts(account))
        texts.append(part.text);
    return texts.join(QLatin1String("  "));
}

QColor statusColor(TokenAccount::Status status) {
    switch (TokenAccount::color(status)) {
    case TokenAccount::Color::green:
        return QColor(0x34, 0xC7, 0x59);
    case TokenAccount::Color::orange:
        return QColor(0xFF, 0x95, 0x00);
    case TokenAccount::Color::yellow:
        return QColor(0xE6, 0xB4, 0x00);
    case TokenAccount::Color::gray:
        return QColor(0x8E, 0x8E, 0x93);
    case TokenAccount::Color::red:
        return QColor(0xFF, 0x3B, 0x30);
    }
    // A colour outside the listed cases gives an invalid QColor.
    return {};
}

QIcon statusIcon(TokenAccount::Status status) {
    return IconCatalogue::icon(TokenAccount::systemImage(status), statusColor(status));
}

std::optional<QString> outcomeText(TokenLookupOutcome outcome) {
    return TokenAccountsReading::lookupOutcomeText(outcome);
}

QAction* addAccountItem(QMenu& menu, const TokenAccount& account, std::function<void()> choose) {
    // Parented to the menu, which therefore deletes it.
    auto* const action = new QWidgetAction(&menu);
    action->setIcon(statusIcon(account.status));
    action->setText(rowText(account));
    // The action takes ownership of the row. The row builds its label from the account, not from
    // the action's text, so later changes to that text do not alter what is painted.
    action->setDefaultWidget(new AccountMenuRow(account, *action, menu));
    menu.addAction(action);
    action->setData(account.email);
    action->setProperty("symbol", TokenAccount::systemImage(account.status));
    // The row already listens for the action's changes, so it repaints when this alters the
    // enabled state.
    action->setEnabled(TokenAccount::isUsableNow(account.status));
    // The menu is the context object, so the connection ends with it. The callback is invoked
    // untested and must not be empty.
    QObject::connect(action, &QAction::triggered, &menu,
                     [choose = std::move(choose)] { choose(); });
    return action;
}

QAction* addInertText(QMenu& menu, const QString& text) {
    QAction* const action = menu.addAction(text);
    action->setEnabled(false);
    return action;
}

void startLookup(TokenAccountsAsking& accounts, const QUuid& serverId) {
    // Only a pointer to the service is captured, so the service must outlive the task; the server
    // id is copied. The cancellation token is unnamed and not consulted.
    TaskHandle::start([accounts = &accounts, serverId](CancellationToken) -> QCoro::Task<void> {
        co_await accounts->refreshTokenInventory(serverId);
    });
}

ServerTokens serverTokens(const TokenAccountsReading& accounts, const QUuid& serverId) {
    // A server with no entries yields an empty list, no running lookup and notRun.
    return {
        accounts.tokenAccountsByServerId().get().value(serverId),
        accounts.tokenRefreshInFlight().get().contains(serverId),
        accounts.tokenLookupOutcomeByServerId().get().value(serverId, TokenLookupOutcome::notRun)};
}

} // namespace pelicarte::AccountMenuRows
