#pragma once

#include "PelicarteCore/status/AwaitingState.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// One look at a session's screen, as the steering engine judges it.
struct SteeringSample {
    QUuid serverId;
    std::optional<QString> socketName;
    QString sessionName;
    // None when the classifier gave no verdict.
    std::optional<AwaitingState> state;
    QString scrollbackTail;
    QDateTime observedAt;

    // The session's steering key, which indexes all the engine's state.
    QString identityKey() const;

    bool operator==(const SteeringSample&) const = default;
};

} // namespace pelicarte
