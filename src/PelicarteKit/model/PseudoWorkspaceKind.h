#pragma once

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

} // namespace pelicarte
