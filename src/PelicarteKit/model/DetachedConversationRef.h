#pragma once

#include "PelicarteCore/tmux/KCRScriptParser.h"

#include <QUuid>

namespace pelicarte {

// One detached conversation as the roster shows it: the server it lives on and its listing.
struct DetachedConversationRef {
    QUuid serverId;
    KCRScriptParser::Entry entry;

    bool operator==(const DetachedConversationRef&) const = default;
};

} // namespace pelicarte
