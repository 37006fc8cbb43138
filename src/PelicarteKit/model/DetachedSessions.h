#pragma once

#include "PelicarteKit/events/ModelFeature.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/MissingLauncherHint.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace pelicarte {

// The published state of recovering, duplicating and resuming sessions: what runs now, its
// messages and the launcher hint.
struct DetachedSessions : ModelFeature {
    using ModelFeature::ModelFeature;

    // Conversation ids, and terminal identities of one-click recoveries, being recovered now.
    Published<QSet<QString>> recoveringConversationIds{model, {}};
    Published<QSet<QString>> recoveringTerminalIds{model, {}};
    Published<bool> duplicateInFlight{model, false};
    Published<std::optional<QString>> duplicateStatusMessage{model, {}};
    Published<std::optional<MissingLauncherHint>> missingLauncherHint{model, {}};
    // Hides the launcher hint when it is this session's.
    void dismissMissingLauncherHint(const QUuid& serverId, const QString& sessionName) {
        const auto& hint = missingLauncherHint.get();
        if (hint && hint->serverId == serverId && hint->sessionName == sessionName)
            missingLauncherHint.set(std::nullopt);
    }
    // Published state, in the order of the model's stored properties; the feature operations that
    // write each live with their features.
    Published<QHash<QString, QString>> resumeOnAnotherAccountErrors{model, {}};
};

} // namespace pelicarte
