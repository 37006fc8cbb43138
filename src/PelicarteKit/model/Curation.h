/*
 * Holds five lists that start empty and are bound to the model through the feature base. Code that
 * changes one replaces or updates it through its published wrapper, which is how observers of the
 * model learn of the change.
 */
#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include "PelicarteCore/dispatch/DispatchHistoryEntry.h"
#include "PelicarteCore/model/CannedPrompt.h"
#include "PelicarteCore/model/DispatchDestination.h"
#include "PelicarteCore/model/SessionTag.h"
#include "PelicarteCore/model/Tag.h"

#include <QList>

namespace pelicarte {

// Tags, canned prompts and the places and history of dispatched prompts.
struct Curation : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<QList<Tag>> tags{model, {}};
    Published<QList<SessionTag>> sessionTags{model, {}};
    Published<QList<CannedPrompt>> cannedPrompts{model, {}};
    Published<QList<DispatchDestination>> dispatchDestinations{model, {}};
    Published<QList<DispatchHistoryEntry>> dispatchHistory{model, {}};
};

} // namespace pelicarte
