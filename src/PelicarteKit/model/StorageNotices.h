#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"
#include "PelicarteKit/model/ServerLoadNotice.h"
#include "PelicarteKit/model/WorkspaceLoadNotice.h"

#include <QString>

namespace pelicarte {

// What went wrong reading or saving the stores and the keychain, for the banners.
struct StorageNotices : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<std::optional<ServerLoadNotice>> serverLoadNotice{model, {}};
    Published<std::optional<WorkspaceLoadNotice>> workspaceLoadNotice{model, {}};
    Published<std::optional<QString>> lastSaveError{model, {}};
    Published<std::optional<QString>> keychainPersistenceWarning{model, {}};
};

} // namespace pelicarte
