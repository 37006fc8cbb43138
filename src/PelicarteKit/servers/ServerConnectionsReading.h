#pragma once

#include "PelicarteKit/events/KeyedChanges.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/servers/ConnectionState.h"

#include "PelicarteCore/presentation/ServerPresentationProjection.h"

#include <QHash>
#include <QSet>
#include <QUuid>

namespace pelicarte {

// What the servers' connection attempts show, per server and last of all, and which servers'
// automatic reconnects the auth breaker paused.
class ServerConnectionsReading {
public:
    // What changed of one server: what its attempts show, or whether its retries are paused.
    enum class ServerFacet { presentation = 0x1, retriesPaused = 0x2 };
    using ServerChanges = KeyedChanges<QUuid, ServerFacet>;

    // The outcome the connection attempt published last, whatever its server.
    virtual const Published<ConnectionState>& connectionState() const = 0;
    // What each server shows, as its connection attempts last published it; serverChanges()
    // names the servers whose entry changed.
    virtual const Published<QHash<QUuid, ServerPresentationProjection>>&
    serverPresentation() const = 0;
    virtual const Published<quint64>& presentationConnectedTick() const = 0;
    virtual const Published<QSet<QUuid>>& authRetryPausedServerIds() const = 0;
    // Raised after a wake or a network change; it also retires the kept connections.
    virtual const Published<qint64>& connectivityRecoveryTick() const = 0;
    // The servers whose presentation or paused retries changed, once per turn of the event loop.
    virtual const ServerChanges& serverChanges() const = 0;
    // Rejected logins: three in a row pause a server's automatic reconnects.
    virtual bool automaticRetriesPaused(const QUuid& serverId) const = 0;

protected:
    ~ServerConnectionsReading() = default;
};

} // namespace pelicarte
