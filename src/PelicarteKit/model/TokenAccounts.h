#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include "PelicarteCore/model/TokenAccount.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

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

    // The line explaining a lookup that found nothing usable; none for one that never ran.
    static std::optional<QString> lookupOutcomeText(TokenLookupOutcome outcome) {
        switch (outcome) {
        case TokenLookupOutcome::notRun:
            return std::nullopt;
        case TokenLookupOutcome::foundNone:
            return QObject::tr("No Claude accounts found on this server");
        case TokenLookupOutcome::unreachable:
            return QObject::tr("Couldn't reach the server to look up accounts");
        case TokenLookupOutcome::authRejected:
            return QObject::tr(
                "The server refused this device's key — re-install it on the server");
        }
        return std::nullopt;
    }
};

} // namespace pelicarte
