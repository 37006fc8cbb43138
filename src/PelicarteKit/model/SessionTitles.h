/*
 * Holds published values and no logic of its own, so keeping the maps in step with one another
 * falls to the code that writes them. Most are keyed by LiveTitleKey, the rest by a plain string.
 */
#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/LiveTitleKey.h"
#include "PelicarteKit/model/ModelFeature.h"

#include "PelicarteCore/model/ProviderSessionRef.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

namespace pelicarte {

// Session titles, live and remembered, and the agent conversations behind each tmux session.
struct SessionTitles : ModelFeature {
    using ModelFeature::ModelFeature;

    // The initializers here read the base's model, which is constructed before these members;
    // every value starts empty.
    Published<QHash<LiveTitleKey, QString>> liveSessionTitles{model, {}};
    Published<QHash<LiveTitleKey, QString>> restoredSessionTitles{model, {}};
    Published<QHash<QString, QString>> provisionalTitlesBySessionId{model, {}};
    // A set, so adding the same id twice leaves one entry and a single removal clears it.
    Published<QSet<QString>> provisionalTitleInFlight{model, {}};
    Published<QHash<LiveTitleKey, QString>> claudeSessionIdsByTmux{model, {}};
    Published<QHash<LiveTitleKey, QString>> claudeOwnerUsersByTmux{model, {}};
    Published<QHash<LiveTitleKey, QString>> codexSessionPathsByTmux{model, {}};
    Published<QHash<LiveTitleKey, QString>> geminiSessionPathsByTmux{model, {}};
    Published<QHash<LiveTitleKey, QString>> agentSessionOwnersByTmux{model, {}};
    Published<QHash<LiveTitleKey, ProviderSessionRef>> providerSessionRefsByTmux{model, {}};
    Published<QHash<QString, QDateTime>> lastHumanTurnBySessionId{model, {}};
};

} // namespace pelicarte
