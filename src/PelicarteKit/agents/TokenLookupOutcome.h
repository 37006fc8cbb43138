#pragma once

#include <QHashFunctions>

namespace pelicarte {

// How the last account lookup of a server ended.
enum class TokenLookupOutcome { notRun, foundNone, unreachable, authRejected };

inline size_t qHash(TokenLookupOutcome outcome, size_t seed = 0) {
    return ::qHash(static_cast<int>(outcome), seed);
}

} // namespace pelicarte
