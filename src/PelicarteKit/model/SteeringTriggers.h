#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include "PelicarteCore/dispatch/WaitingDecisionSummary.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

namespace pelicarte {

// Per steering key: the waiting summaries with the requests running for them.
struct SteeringTriggers : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<QHash<QString, WaitingDecisionSummary>> waitingDecisionSummaries{model, {}};
    Published<QSet<QString>> waitingSummaryInFlight{model, {}};
    // The screen and context a stored summary describes, and when a request last began.
    QHash<QString, size_t> waitingSummaryFingerprints;
    QHash<QString, QDateTime> waitingSummaryLastAttemptAt;
};

} // namespace pelicarte
