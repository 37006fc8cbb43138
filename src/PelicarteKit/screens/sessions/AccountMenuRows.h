#pragma once

#include "PelicarteKit/agents/TokenLookupOutcome.h"

#include "PelicarteCore/model/TokenAccount.h"

#include <QIcon>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;

namespace pelicarte {

class TokenAccountsAsking;
class TokenAccountsReading;

// The agent-account rows that menus show for a server: their order, labels and the lookup's
// status line, drawn from what the model last published. A lookup runs only when asked.
namespace AccountMenuRows {

// Stable: by priority, lowest first (none counts as the largest), then by e-mail in plain text
// order (canonical composition, then scalar values, so capitals come first).
QList<TokenAccount> sortedAccountTokensForMenu(QList<TokenAccount> accounts);

// One piece of a row's label and the style it is drawn in.
struct RowPart {
    enum class Style { primary, secondary, status };
    QString text;
    Style style = Style::primary;
};
// The e-mail verbatim, then "[capacity]" and "as user" in the secondary style and the status
// word in the status colour, each when present.
QList<RowPart> rowParts(const TokenAccount& account);
// The parts' texts, two blanks apart: the item's text for screen readers and tests.
QString rowText(const TokenAccount& account);
QColor statusColor(TokenAccount::Status status);
QIcon statusIcon(TokenAccount::Status status);
// The line explaining a lookup that found nothing usable; none for one that never ran.
std::optional<QString> outcomeText(TokenLookupOutcome outcome);

// One account's item, drawn as an AccountMenuRow: disabled unless the account can be used now.
// The action carries the e-mail as its data.
QAction* addAccountItem(QMenu& menu, const TokenAccount& account, std::function<void()> choose);
// A line of text that cannot be chosen.
QAction* addInertText(QMenu& menu, const QString& text);

// Starts the server's account lookup and forgets it; the service allows one per server at once.
void startLookup(TokenAccountsAsking& accounts, const QUuid& serverId);

struct ServerTokens {
    QList<TokenAccount> accounts;
    bool lookupRunning = false;
    TokenLookupOutcome outcome = TokenLookupOutcome::notRun;
};
ServerTokens serverTokens(const TokenAccountsReading& accounts, const QUuid& serverId);

} // namespace AccountMenuRows

} // namespace pelicarte
