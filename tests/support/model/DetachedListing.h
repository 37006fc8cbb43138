#pragma once

#include "PelicarteKit/detached/DetachedConversationRef.h"

#include "PelicarteCore/tmux/KCRScriptParser.h"

#include <QHash>
#include <QList>
#include <QUuid>

namespace pelicarte {

class DetachedConversations;

namespace testing {

// The servers' Claude Code listings as their refreshes leave them; a server listed before and
// left out now is forgotten, its other lists and links with it. The roster is not rebuilt.
void listDetachedClaude(DetachedConversations& detached,
                        const QHash<QUuid, QList<KCRScriptParser::Entry>>& byServer);
// The conversations listed on their servers, each server's in their order, and the roster
// rebuilt from them.
void listDetachedRoster(DetachedConversations& detached,
                        const QList<DetachedConversationRef>& conversations);

} // namespace testing
} // namespace pelicarte
