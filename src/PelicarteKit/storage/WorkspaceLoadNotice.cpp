/*
 * Gives the text that explains a workspace load notice.
 */
#include "PelicarteKit/storage/WorkspaceLoadNotice.h"

namespace pelicarte::WorkspaceLoadNotices {

QString message(WorkspaceLoadNotice notice) {
    if (notice == WorkspaceLoadNotice::restoredFromBackup)
        return QStringLiteral(
            "We couldn't read your saved workspaces, so we restored them from a recent automatic "
            "backup. They should all be here \u2014 take a quick look, and recreate anything "
            "that's missing.");
    // Every notice but restoredFromBackup ends here, so a value added to the enum gets this text
    // until it has its own branch.
    return QStringLiteral(
        "Pelicarte couldn't read your saved workspaces and had no backup to restore them from. "
        "We started with a fresh Default workspace so you can keep working.");
}

} // namespace pelicarte::WorkspaceLoadNotices
