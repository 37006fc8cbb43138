#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/dispatch/WaitingDecisionSummary.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The waiting summaries as the views read them: per steering key, the stored summary and whether
// a request for one runs.
class SteeringTriggersReading {
public:
    virtual const Published<QHash<QString, WaitingDecisionSummary>>&
    waitingDecisionSummaries() const = 0;
    virtual const Published<QSet<QString>>& waitingSummaryInFlight() const = 0;

    virtual std::optional<WaitingDecisionSummary>
    waitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                           const std::optional<QString>& socketName) const = 0;
    virtual bool
    isWaitingDecisionSummaryInFlight(const QUuid& serverId, const QString& sessionName,
                                     const std::optional<QString>& socketName) const = 0;

protected:
    ~SteeringTriggersReading() = default;
};

} // namespace pelicarte
