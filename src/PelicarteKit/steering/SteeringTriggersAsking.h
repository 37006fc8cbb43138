#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/status/AwaitingState.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What the waiting cards and the reading view ask of the waiting summaries.
class SteeringTriggersAsking {
public:
    // A summary of a session that waits, unless one runs or the stored one still describes it.
    virtual void askForSummary(const SessionStateKey& key, AwaitingState state) = 0;
    // Asks again at once, unless a request runs or the session does not wait.
    virtual void regenerateWaitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                                                  const std::optional<QString>& socketName,
                                                  AwaitingState state) = 0;

protected:
    ~SteeringTriggersAsking() = default;
};

} // namespace pelicarte
