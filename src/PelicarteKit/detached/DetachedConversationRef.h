#pragma once

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/tmux/KCRScriptParser.h"

#include <QMetaType>
#include <QUuid>

namespace pelicarte {

// One detached conversation as the roster shows it: the server it lives on and its listing.
struct DetachedConversationRef {
    QUuid serverId;
    KCRScriptParser::Entry entry;

    bool operator==(const DetachedConversationRef&) const = default;

    // Two servers' copies of one conversation have different ids.
    QString id() const { return json::uuidText(serverId) + QLatin1Char('|') + entry.sessionId; }
};

} // namespace pelicarte

// Carried under "ref" by the detached-recover request.
Q_DECLARE_METATYPE(pelicarte::DetachedConversationRef)
