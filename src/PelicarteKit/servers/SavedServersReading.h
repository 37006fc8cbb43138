#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/Server.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

namespace pelicarte {

// The saved servers as every feature sees them, and which of them the user hid. A feature that
// holds something of a server forgets it on serverDeleted.
class SavedServersReading : public QObject {
    Q_OBJECT

public:
    virtual const Published<QList<Server>>& servers() const = 0;
    virtual const Published<QSet<QUuid>>& hiddenServerIds() const = 0;
    // The saved server with that id; null when none is saved.
    virtual const Server* savedServer(const QUuid& serverId) const = 0;
    virtual bool isServerHidden(const QUuid& serverId) const = 0;

Q_SIGNALS:
    // The server has left the list; its secret store accounts go and the list is saved after
    // every receiver has run, in the order they connected.
    void serverDeleted(const QUuid& serverId);

protected:
    SavedServersReading() = default;
};

} // namespace pelicarte
