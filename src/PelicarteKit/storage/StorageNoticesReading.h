#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/servers/ServerLoadNotice.h"
#include "PelicarteKit/storage/WorkspaceLoadNotice.h"

#include <QString>

#include <optional>

namespace pelicarte {

// What went wrong reading or saving the stores and the secret store, as the banners show it.
class StorageNoticesReading {
public:
    virtual const Published<std::optional<ServerLoadNotice>>& serverLoadNotice() const = 0;
    virtual const Published<std::optional<WorkspaceLoadNotice>>& workspaceLoadNotice() const = 0;
    virtual const Published<std::optional<QString>>& lastSaveError() const = 0;
    virtual const Published<std::optional<QString>>& secretStorePersistenceWarning() const = 0;
    // Nothing of this run is written to disk.
    virtual bool storageIsEphemeral() const = 0;
    // Which store's save the last error came from.
    virtual const std::optional<QString>& saveErrorSource() const = 0;

protected:
    ~StorageNoticesReading() = default;
};

} // namespace pelicarte
