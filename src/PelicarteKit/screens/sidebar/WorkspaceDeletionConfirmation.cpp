/*
 * Composes the explanation shown before a workspace is deleted from its name and its number of
 * sessions.
 */
#include "PelicarteKit/screens/sidebar/WorkspaceDeletionConfirmation.h"

#include <QCoreApplication>

namespace pelicarte {

QString workspaceDeletionConfirmationMessage(const QString& name, int itemCount) {
    const char* const context = "WorkspaceDeletionConfirmation";
    const QString count =
        itemCount == 0 ? QCoreApplication::translate(context, "No sessions are filed here.")
        : itemCount == 1
            ? QCoreApplication::translate(context, "One session is filed here.")
            : QCoreApplication::translate(context, "%1 sessions are filed here.").arg(itemCount);
    // The name is put into this sentence alone, after the count is finished, so a workspace named
    // "%1" is quoted as typed.
    return count + QCoreApplication::translate(
                       context, " Deleting \"%1\" removes only this local workspace grouping. "
                                "Sessions already running on the server keep running.")
                       .arg(name);
}

} // namespace pelicarte
