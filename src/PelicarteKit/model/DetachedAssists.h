#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include "PelicarteCore/dispatch/ResumeAssessment.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace pelicarte {

// The model's judgements of detached conversations: whether each looks cut off mid-task.
struct DetachedAssists : ModelFeature {
    using ModelFeature::ModelFeature;

    // By conversation id; kept in memory only, dropped when the conversation leaves the list.
    Published<QHash<QString, ResumeAssessment>> resumeAssessmentsBySessionId{model, {}};
    // When set, reads a conversation's transcript (id, owner, server) in place of the server.
    std::function<QCoro::Task<QString>(QString, std::optional<QString>, QUuid)>
        detachedTranscriptReader;
};

} // namespace pelicarte
