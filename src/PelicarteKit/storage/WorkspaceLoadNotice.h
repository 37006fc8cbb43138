#pragma once

#include <QString>

namespace pelicarte {

// What went wrong when the saved workspaces were loaded.
enum class WorkspaceLoadNotice { restoredFromBackup, couldNotRead };

namespace WorkspaceLoadNotices {
QString message(WorkspaceLoadNotice notice);
inline bool isProblem(WorkspaceLoadNotice notice) {
    return notice == WorkspaceLoadNotice::couldNotRead;
}
} // namespace WorkspaceLoadNotices

} // namespace pelicarte
