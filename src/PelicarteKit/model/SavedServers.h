#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include "PelicarteCore/model/Server.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace pelicarte {

// The saved servers and which of them the user hid.
struct SavedServers : ModelFeature {
    using ModelFeature::ModelFeature;

    // The saved server with that id; null when none is saved.
    const Server* savedServer(const QUuid& serverId) const {
        const QList<Server>& list = servers.get();
        const auto found = std::find_if(list.cbegin(), list.cend(), [&](const Server& server) {
            return server.id == serverId;
        });
        return found == list.cend() ? nullptr : &*found;
    }

    Published<QList<Server>> servers{model, {}};
    Published<QSet<QUuid>> hiddenServerIds{model, {}};
};

} // namespace pelicarte
