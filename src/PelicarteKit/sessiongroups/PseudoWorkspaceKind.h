#pragma once

#include <QHashFunctions>

namespace pelicarte {

// The computed groups the main window shows above the user's workspaces, in their order.
enum class PseudoWorkspaceKind {
    attentionNeeded,
    rateLimited,
    waitingForYou,
    inProgress,
    starred,
    recentlyUsed,
    brokenConnections,
    detachedConversations,
    tags,
    otherTerminals,
    deputies,
};

inline size_t qHash(PseudoWorkspaceKind kind, size_t seed = 0) {
    return ::qHash(static_cast<int>(kind), seed);
}

} // namespace pelicarte
