#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include "PelicarteCore/model/TokenAccount.h"

#include <QHash>
#include <QList>
#include <QUuid>

namespace pelicarte {

// How the last account lookup of a server ended.
enum class TokenLookupOutcome { notRun, foundNone, unreachable, authRejected };

inline size_t qHash(TokenLookupOutcome outcome, size_t seed = 0) {
    return ::qHash(static_cast<int>(outcome), seed);
}

// The agent accounts each server's account-token tool reported, and how its last lookup ended.
// A server without an entry has no known accounts, or was not looked up in this run.
struct TokenAccounts : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<QHash<QUuid, QList<TokenAccount>>> tokenAccountsByServerId{model, {}};
    Published<QHash<QUuid, TokenLookupOutcome>> tokenLookupOutcomeByServerId{model, {}};
};

} // namespace pelicarte
