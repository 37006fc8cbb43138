#pragma once

#include "PelicarteKit/servers/AlongsideSaving.h"

#include "PelicarteCore/model/Server.h"

#include <QList>
#include <QUuid>

namespace pelicarte {

// What the screens and other features ask of the saved servers: every change to the list and to
// which servers are hidden goes through these.
class SavedServersAsking {
public:
    // Deleting one forgets its two secret store accounts and tells the others to forget it (not
    // its workspace items, stars or windows).
    virtual void addServer(Server server) = 0;
    virtual void updateServer(const Server& server) = 0;
    virtual void deleteServer(const QUuid& serverId) = 0;
    virtual void makeDefault(const QUuid& serverId) = 0;
    // Hidden servers: written whole to the standard defaults on every real change, also when the
    // run is ephemeral.
    virtual void setServerHidden(const QUuid& serverId, bool hidden) = 0;
    // An imported list written to the file together with what alongside saves, and shown once
    // both are saved. When either throws, the file keeps the list shown and the error goes on.
    virtual void importServers(QList<Server> servers, AlongsideSaving& alongside) = 0;

protected:
    ~SavedServersAsking() = default;
};

} // namespace pelicarte
