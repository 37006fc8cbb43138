#pragma once

#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/icons/StatusDot.h"

#include "PelicarteCore/dispatch/WaitingDecisionSummary.h"
#include "PelicarteCore/model/SteeringSuggestion.h"

#include <QString>

#include <optional>

namespace pelicarte {

// Everything a waiting card reads from the model: when a publication leaves it equal, the card
// has nothing to redraw.
struct WaitingCardInputs {
    SessionRef ref;
    StatusDotInputs dot;
    QString goal;
    bool disconnected = false;
    QString disconnectedHelp;
    std::optional<QString> tail;
    QString serverName;
    std::optional<QString> folder;
    std::optional<QString> lastActive;
    std::optional<WaitingDecisionSummary> summary;
    std::optional<SteeringSuggestion> suggestion;
    std::optional<QString> steeringError;
    bool refreshInFlight = false;
    bool rateLimited = false;
    std::optional<QString> resumeError;

    bool operator==(const WaitingCardInputs&) const = default;
};

} // namespace pelicarte
