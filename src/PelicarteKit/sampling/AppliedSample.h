#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/status/AwaitingState.h"
#include "PelicarteCore/status/SessionActivityNotifier.h"

#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// A session's sample once published, for the features that react to it.
struct AppliedSample {
    SessionStateKey key;
    // As the sample reads it, and as the session shows now (an ambiguous sample keeps the last
    // state a while).
    std::optional<AwaitingState> sampled;
    std::optional<AwaitingState> published;
    QString rawTail;
    QString cleanedTail;
    // The activity notices the sample raises.
    QList<SessionActivityNotifier::Event> activity;
};

} // namespace pelicarte
