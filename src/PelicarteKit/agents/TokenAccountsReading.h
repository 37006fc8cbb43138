#pragma once

#include "PelicarteKit/agents/TokenLookupOutcome.h"
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/TokenAccount.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What the screens show of the agent accounts: each server's accounts, its lookup under way and
// how its last lookup ended, and the socket the account sessions live on.
class TokenAccountsReading {
public:
    // A server without an entry has no known accounts, or was not looked up in this run.
    virtual const Published<QHash<QUuid, QList<TokenAccount>>>& tokenAccountsByServerId() const = 0;
    virtual const Published<QSet<QUuid>>& tokenRefreshInFlight() const = 0;
    virtual const Published<QHash<QUuid, TokenLookupOutcome>>&
    tokenLookupOutcomeByServerId() const = 0;
    // Every account session lives on this socket.
    virtual const QString& accountSocket() const = 0;
    // The line explaining a lookup that found nothing usable; none for one that never ran.
    static std::optional<QString> lookupOutcomeText(TokenLookupOutcome outcome);

protected:
    ~TokenAccountsReading() = default;
};

} // namespace pelicarte
