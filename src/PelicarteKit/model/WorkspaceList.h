#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include "PelicarteCore/model/Workspace.h"

#include <QList>
#include <QSet>
#include <QUuid>

namespace pelicarte {

// The workspaces, the active one and the bulk passes running over them.
struct WorkspaceList : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<QList<Workspace>> workspaces{model, {}};
    Published<std::optional<QUuid>> activeWorkspaceId{model, {}};
    Published<QSet<QUuid>> bulkCategorizingWorkspaceIds{model, {}};
    Published<QSet<QUuid>> bulkCleaningWorkspaceIds{model, {}};
    Published<bool> isCategorizingAllWorkspaces{model, false};
};

} // namespace pelicarte
