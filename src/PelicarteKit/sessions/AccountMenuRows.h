#pragma once

#include "PelicarteKit/model/TokenAccounts.h"

#include "PelicarteCore/model/TokenAccount.h"

#include <QIcon>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;

namespace pelicarte {

class AppModel;

// The agent-account rows that menus show for a server: their order, labels and the lookup's
// status line, drawn from what the model last published. A lookup runs only when asked.
namespace AccountMenuRows {

// Stable: by priority, lowest first (none counts as the largest), then by e-mail in plain text
// order (canonical composition, then scalar values, so capitals come first).
QList<TokenAccount> sortedAccountTokensForMenu(QList<TokenAccount> accounts);

// The e-mail verbatim, then "[capacity]", "as user" and the status word when present.
QString rowText(const TokenAccount& account);
QColor statusColor(TokenAccount::Status status);
QIcon statusIcon(TokenAccount::Status status);
// The line explaining a lookup that found nothing usable; none for one that never ran.
std::optional<QString> outcomeText(TokenLookupOutcome outcome);

// One account's item: disabled unless the account can be used now. The action carries the
// e-mail as its data.
QAction* addAccountItem(QMenu& menu, const TokenAccount& account, std::function<void()> choose);
// A line of text that cannot be chosen.
QAction* addInertText(QMenu& menu, const QString& text);

// Starts the server's account lookup and forgets it; the model allows one per server at once.
void startLookup(AppModel& model, const QUuid& serverId);

struct ServerTokens {
    QList<TokenAccount> accounts;
    bool lookupRunning = false;
    TokenLookupOutcome outcome = TokenLookupOutcome::notRun;
};
ServerTokens serverTokens(const AppModel& model, const QUuid& serverId);

} // namespace AccountMenuRows

} // namespace pelicarte
