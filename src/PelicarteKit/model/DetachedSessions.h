#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/DetachedConversationRef.h"
#include "PelicarteKit/model/MissingLauncherHint.h"
#include "PelicarteKit/model/ModelFeature.h"

#include "PelicarteCore/tmux/KCRScriptParser.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace pelicarte {

// Conversations with no live session, and the resume, recover and duplicate work over them.
struct DetachedSessions : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<QHash<QUuid, QList<KCRScriptParser::Entry>>> detachedClaudeSessionsByServerId{model,
                                                                                            {}};
    Published<QHash<QUuid, QList<KCRScriptParser::Entry>>> detachedAgentSessionsByServerId{model,
                                                                                           {}};
    Published<QHash<QUuid, QHash<QString, QString>>> detachedParentLinksByServerId{model, {}};
    // The roster: at most detachedConversationDisplayLimit, youngest first when capped, and how
    // many there were before the cap.
    Published<QList<DetachedConversationRef>> detachedClaudeSessions{model, {}};
    Published<qint64> detachedClaudeSessionsTotal{model, 0};
    Published<bool> detachedRefreshInFlight{model, false};
    Published<QSet<QString>> resumeAssessmentInFlight{model, {}};
    Published<bool> resumeScanInProgress{model, false};
    Published<bool> bulkRecoverInFlight{model, false};
    Published<qint64> bulkRecoverTotal{model, 0};
    Published<qint64> bulkRecoverCompleted{model, 0};
    Published<qint64> bulkRecoverSucceeded{model, 0};
    // Conversation ids, and terminal identities of one-click recoveries, being recovered now.
    Published<QSet<QString>> recoveringConversationIds{model, {}};
    Published<QSet<QString>> recoveringTerminalIds{model, {}};
    Published<bool> duplicateInFlight{model, false};
    Published<std::optional<QString>> duplicateStatusMessage{model, {}};
    Published<std::optional<MissingLauncherHint>> missingLauncherHint{model, {}};
    // Published state, in the order of the model's stored properties; the feature operations that
    // write each live with their features.
    Published<QHash<QString, QString>> resumeOnAnotherAccountErrors{model, {}};
};

} // namespace pelicarte
