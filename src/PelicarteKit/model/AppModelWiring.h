#pragma once

#include "PelicarteKit/model/AppModel.h"

namespace pelicarte {

// The makers of the two features whose lookups still reach features built after them.
struct AppModel::Wiring {
    static std::unique_ptr<WorkspaceList> makeWorkspaceList(AppModel& model);
    static std::unique_ptr<SessionWindows> makeSessionWindows(AppModel& model);
};

} // namespace pelicarte
