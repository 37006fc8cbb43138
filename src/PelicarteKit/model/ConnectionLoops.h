#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ConnectionState.h"
#include "PelicarteKit/model/ModelFeature.h"

#include <QHash>
#include <QSet>
#include <QUuid>

namespace pelicarte {

// Connection attempts and what they show per server, the auth breaker's pauses and connectivity
// recovery.
struct ConnectionLoops : ModelFeature {
    using ModelFeature::ModelFeature;

    // The outcome the connection attempt published last, whatever its server.
    Published<ConnectionState> connectionState{model, ConnectionState::idle()};
    // What each server shows, as its connection attempts last published it.
    Published<QHash<QUuid, ServerPresentationProjection>> serverPresentation{model, {}};
    Published<quint64> presentationConnectedTick{model, 0};
    Published<QSet<QUuid>> authRetryPausedServerIds{model, {}};
    Published<qint64> connectivityRecoveryTick{model, 0};
};

} // namespace pelicarte
