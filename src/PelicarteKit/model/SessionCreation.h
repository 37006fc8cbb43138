#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/tmux/DuplicateSession.h"

#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace pelicarte {

// New sessions and duplicates: the window a finished duplicate asks for, and the seams of the
// duplicate's remote work.
struct SessionCreation : ModelFeature {
    using ModelFeature::ModelFeature;

    // Run with a new session's name right after its start, to record it as this device's.
    static constexpr const char* sessionOwnershipRecorderPath =
        "/srv/agents/bin/pelicarte-record-owner";

    Published<std::optional<SessionWindowKey>> pendingDuplicateWindow{model, {}};

    // When set, called with the script's input and the server id in place of the remote work
    // (connect, script, parse); its result is used.
    std::function<QCoro::Task<DuplicateSession::Result>(DuplicateSession::Input, QUuid)>
        duplicateSessionAttempt;
    // Run at the end of every duplicate task that still finds the model.
    std::function<void()> duplicateSessionDidComplete;
    // The latest scheduled clearing of the duplicate status text: only it may clear the text.
    std::optional<QUuid> duplicateStatusClearToken;
};

} // namespace pelicarte
