#pragma once

#include "PelicarteKit/events/ModelFeature.h"
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/tmux/DeputyDirectoryCard.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace pelicarte {

// What each saved server lists: its sessions, their owners and labels, its own name and its
// deputies.
struct SessionDirectory : ModelFeature {
    using ModelFeature::ModelFeature;

    // Sessions summed over every server, hidden ones included.
    qsizetype totalLiveSessionCount() const {
        qsizetype total = 0;
        for (const QList<TmuxSession>& sessions : sessionsByServerId.get())
            total += sessions.size();
        return total;
    }

    Published<QHash<QUuid, QList<TmuxSession>>> sessionsByServerId{model, {}};
    Published<QHash<QUuid, QHash<QString, QSet<QString>>>> sessionOwnersByServerId{model, {}};
    Published<QHash<QUuid, QHash<QString, QString>>> sessionLabelsByServerId{model, {}};
    Published<QHash<QUuid, QString>> remoteHostnamesByServerId{model, {}};
    // The deputy cards last read from each server's directory.
    Published<QHash<QUuid, QList<DeputyDirectoryCard>>> deputyDirectoryCardsByServerId{model, {}};
};

} // namespace pelicarte
