#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/tmux/DeputyDirectoryCard.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <algorithm>

namespace pelicarte {

// The saved servers and what each one lists: its sessions, their owners and labels, its own
// name, its deputies and whether its sweeps still answer.
struct SessionDirectory : ModelFeature {
    using ModelFeature::ModelFeature;

    // The saved server with that id; null when none is saved.
    const Server* savedServer(const QUuid& serverId) const {
        const QList<Server>& list = servers.get();
        const auto found = std::find_if(list.cbegin(), list.cend(), [&](const Server& server) {
            return server.id == serverId;
        });
        return found == list.cend() ? nullptr : &*found;
    }

    // Sessions summed over every server, hidden ones included.
    qsizetype totalLiveSessionCount() const {
        qsizetype total = 0;
        for (const QList<TmuxSession>& sessions : sessionsByServerId.get())
            total += sessions.size();
        return total;
    }

    Published<QList<Server>> servers{model, {}};
    Published<QSet<QUuid>> hiddenServerIds{model, {}};
    Published<QHash<QUuid, QList<TmuxSession>>> sessionsByServerId{model, {}};
    Published<QHash<QUuid, QHash<QString, QSet<QString>>>> sessionOwnersByServerId{model, {}};
    Published<QHash<QUuid, QHash<QString, QString>>> sessionLabelsByServerId{model, {}};
    Published<QHash<QUuid, QString>> remoteHostnamesByServerId{model, {}};
    Published<QHash<QUuid, QDateTime>> staleSnapshotSince{model, {}};
    // The deputy cards last read from each server's directory.
    Published<QHash<QUuid, QList<DeputyDirectoryCard>>> deputyDirectoryCardsByServerId{model, {}};
};

} // namespace pelicarte
