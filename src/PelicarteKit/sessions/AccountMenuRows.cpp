/*
 * Turns a server's published token accounts into menu rows: a sorted list, the text, icon and
 * enabled state of each row, and the state of the lookup beside them. serverTokens returns a
 * snapshot that does not follow later publications, so a menu built from it shows what was known
 * at that moment. startLookup returns nothing; what it finds has to be read from the model
 * afterwards.
 */
#include "PelicarteKit/sessions/AccountMenuRows.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/model/AccountState.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/model/TextOrder.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace pelicarte::AccountMenuRows {

QList<TokenAccount> sortedAccountTokensForMenu(QList<TokenAccount> accounts) {
    // Priorities 2, none and 1 come out as 1, 2, none. Two accounts without a priority tie here
    // and are ordered by e-mail.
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

QString rowText(const TokenAccount& account) {
    // Absent parts leave no gap, because only those present are joined: an e-mail with capacity
    // "20x" and an empty status word gives the e-mail, two spaces and "[20x]".
    QStringList parts{account.email};
    if (account.capacityLabel)
        parts << QLatin1Char('[') + *account.capacityLabel + QLatin1Char(']');
    if (account.pinnedUser)
        parts << QObject::tr("as ") + *account.pinnedUser;
    const QString word = TokenAccount::shortLabel(account.status);
    if (!word.isEmpty())
        parts << word;
    return parts.join(QLatin1String("  "));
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
    // Reached only by a value outside the cases above; the default colour is invalid.
    return {};
}

QIcon statusIcon(TokenAccount::Status status) {
    return IconCatalogue::icon(TokenAccount::systemImage(status), statusColor(status));
}

std::optional<QString> outcomeText(TokenLookupOutcome outcome) {
    return TokenAccounts::lookupOutcomeText(outcome);
}

QAction* addAccountItem(QMenu& menu, const TokenAccount& account, std::function<void()> choose) {
    QAction* const action = menu.addAction(statusIcon(account.status), rowText(account));
    action->setData(account.email);
    action->setProperty("symbol", TokenAccount::systemImage(account.status));
    action->setEnabled(TokenAccount::isUsableNow(account.status));
    // The menu is the context object, so the connection and the stored callback go when the menu
    // does.
    QObject::connect(action, &QAction::triggered, &menu,
                     [choose = std::move(choose)] { choose(); });
    return action;
}

QAction* addInertText(QMenu& menu, const QString& text) {
    QAction* const action = menu.addAction(text);
    action->setEnabled(false);
    return action;
}

void startLookup(AppModel& model, const QUuid& serverId) {
    // The model is held weakly: if it has gone when the task starts, the task ends without doing
    // anything.
    TaskHandle::start(
        [model = QPointer<AppModel>(&model), serverId](CancellationToken) -> QCoro::Task<void> {
            if (model)
                co_await model->refreshTokenInventory(serverId);
        });
}

ServerTokens serverTokens(const AppModel& model, const QUuid& serverId) {
    // A server with no entry yields an empty list and the outcome notRun, the same as a default
    // ServerTokens.
    return {model.tokenAccounts().tokenAccountsByServerId.get().value(serverId),
            model.account().tokenRefreshInFlight.get().contains(serverId),
            model.tokenAccounts().tokenLookupOutcomeByServerId.get().value(
                serverId, TokenLookupOutcome::notRun)};
}

} // namespace pelicarte::AccountMenuRows
