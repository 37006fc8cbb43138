#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/tmux/DeputyDirectoryCard.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace pelicarte {

// What discovery publishes of what each saved server lists: its sessions, their owners and
// labels, its own name and its deputies.
class SessionDiscoveryReading {
public:
    // Sessions summed over every server, hidden ones included.
    virtual qsizetype totalLiveSessionCount() const = 0;

    virtual const Published<QHash<QUuid, QList<TmuxSession>>>& sessionsByServerId() const = 0;
    virtual const Published<QHash<QUuid, QHash<QString, QSet<QString>>>>&
    sessionOwnersByServerId() const = 0;
    virtual const Published<QHash<QUuid, QHash<QString, QString>>>&
    sessionLabelsByServerId() const = 0;
    virtual const Published<QHash<QUuid, QString>>& remoteHostnamesByServerId() const = 0;
    // The deputy cards last read from each server's directory.
    virtual const Published<QHash<QUuid, QList<DeputyDirectoryCard>>>&
    deputyDirectoryCardsByServerId() const = 0;

protected:
    ~SessionDiscoveryReading() = default;
};

} // namespace pelicarte
