#pragma once

#include "PelicarteKit/storage/WorkspaceLoadNotice.h"

#include <QString>

namespace pelicarte {

// Where the workspaces tell the storage banners how reading and writing their file went.
class WorkspaceListNotices {
public:
    virtual void reportWorkspaceLoadNotice(WorkspaceLoadNotice notice) = 0;
    // A save under source succeeded: clears the save error when that source set it.
    virtual void noteSaveSucceeded(const QString& source) = 0;
    virtual void reportSaveFailure(const QString& source, const QString& message) = 0;
    // An ephemeral run keeps no preference of the list.
    virtual bool storageIsEphemeral() const = 0;

protected:
    ~WorkspaceListNotices() = default;
};

} // namespace pelicarte
