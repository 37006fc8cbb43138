#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"
#include "PelicarteKit/model/SessionStateKey.h"

#include "PelicarteCore/model/AgentKind.h"
#include "PelicarteCore/status/AwaitingState.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

namespace pelicarte {

// What the status sampler reads from each session's pane.
struct StatusSampling : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<QHash<SessionStateKey, AwaitingState>> sessionStates{model, {}};
    Published<QSet<SessionStateKey>> rateLimitedSessionKeys{model, {}};
    Published<QSet<SessionStateKey>> sessionsWithRunningSubagents{model, {}};
    Published<QHash<SessionStateKey, qint64>> sessionRunningSubagentCounts{model, {}};
    Published<QHash<SessionStateKey, qint64>> sessionAgentChildCounts{model, {}};
    Published<QHash<SessionStateKey, QString>> sessionWorkingDirs{model, {}};
    Published<QHash<SessionStateKey, AgentKind>> sessionAgentKinds{model, {}};
    Published<QSet<SessionStateKey>> sessionsHidingToolActivity{model, {}};
    // Per server, when its last status sweep succeeded: the sign that it answers again.
    Published<QHash<QUuid, QDateTime>> lastSuccessfulSweepAt{model, {}};
};

} // namespace pelicarte
