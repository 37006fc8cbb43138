#pragma once

#include "PelicarteCore/status/AwaitingState.h"

#include <QString>

#include <optional>

namespace pelicarte {

// What the reading state saw of the pane just now, from which the session's fresh status is read.
struct ReadingFreshLook {
    std::optional<AwaitingState> previousState = std::nullopt;
    QString statusTail = {};
    std::optional<QString> currentCommand = std::nullopt;
    bool hasEverSeenAgent = false;
    bool inputDraftIsDimGhost = false;
    std::optional<bool> agentProcessAlive = std::nullopt;
    std::optional<QString> processTree = std::nullopt;
};

} // namespace pelicarte
