/*
 * Brings a DetachedConversations to a given set of listings: servers that dropped out are
 * forgotten, then each given server's entries are noted. The roster variant groups a flat list by
 * server, takes the same path and rebuilds last, once the new listings are in.
 */
#include "support/model/DetachedListing.h"

#include "PelicarteKit/detached/DetachedConversations.h"

namespace pelicarte::testing {

void listDetachedClaude(DetachedConversations& detached,
                        const QHash<QUuid, QList<KCRScriptParser::Entry>>& byServer) {
    // keys() returns a list of its own, so forgetting servers inside the loop does not disturb the
    // iteration.
    for (const QUuid& listed : detached.detachedClaudeSessionsByServerId().get().keys())
        if (!byServer.contains(listed))
            detached.forgetDetachedClaudeSessions(listed);
    for (auto server = byServer.cbegin(); server != byServer.cend(); ++server)
        detached.noteClaudeListing(server.key(), server.value());
}

void listDetachedRoster(DetachedConversations& detached,
                        const QList<DetachedConversationRef>& conversations) {
    QHash<QUuid, QList<KCRScriptParser::Entry>> byServer;
    for (const DetachedConversationRef& conversation : conversations)
        byServer[conversation.serverId].append(conversation.entry);
    listDetachedClaude(detached, byServer);
    detached.rebuildDetachedClaudeSessions();
}

} // namespace pelicarte::testing
