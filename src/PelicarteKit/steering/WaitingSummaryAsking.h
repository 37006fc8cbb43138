#pragma once

#include "PelicarteCore/model/SessionStateKey.h"

#include "PelicarteCore/status/AwaitingState.h"

namespace pelicarte {

// Takes the asks for a session's waiting summary in place of the steering triggers' own request.
class WaitingSummaryAsking {
public:
    virtual ~WaitingSummaryAsking() = default;
    virtual void askForSummary(const SessionStateKey& key, AwaitingState state) = 0;
};

} // namespace pelicarte
