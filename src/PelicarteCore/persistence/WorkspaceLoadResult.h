#pragma once

#include "PelicarteCore/model/Workspace.h"

#include <QList>

namespace pelicarte {

struct WorkspaceLoadResult {
    QList<Workspace> workspaces;
    // The file could not be read and a backup's list is returned instead.
    bool recoveredFromBackup = false;

    bool operator==(const WorkspaceLoadResult&) const = default;
};

} // namespace pelicarte
