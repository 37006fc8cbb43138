/*
 * Adds one entry per workspace and decides while building whether a click will file or unfile the
 * session. Each closure carries its own ids or item by value and refers only to the asking side,
 * which must outlive the menu. The choice is not looked at again on click, so the menu has to be
 * built afresh after a change.
 */
#include "PelicarteKit/screens/sessions/WorkspaceMembershipMenu.h"

#include "PelicarteKit/screens/sessions/MenuSymbols.h"
#include "PelicarteKit/workspacelist/WorkspaceListAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include <QMenu>

namespace pelicarte {

void WorkspaceMembershipMenu::addItems(QMenu& menu, const WorkspaceListReading& workspaces,
                                       WorkspaceListAsking& workspacesAsking, const QUuid& serverId,
                                       const TmuxSession& session) {
    const std::optional<QString> socket = Workspace::canonicalSocket(session.socketName);
    for (const Workspace& workspace : workspaces.workspaces().get()) {
        const auto held = std::find_if(
            workspace.items.cbegin(), workspace.items.cend(), [&](const WorkspaceItem& item) {
                // Both sockets are compared in canonical form, so two spellings of one socket
                // count as the same session.
                return item.serverId == serverId && item.tmuxSessionName == session.name &&
                       Workspace::canonicalSocket(item.socketName) == socket;
            });
        QAction* const entry = menu.addAction(workspace.name);
        if (held != workspace.items.cend()) {
            MenuSymbols::set(*entry, QStringLiteral("checkmark"));
            // With the menu as context, the connection ends when the menu is destroyed.
            QObject::connect(entry, &QAction::triggered, &menu,
                             [&workspacesAsking, itemId = held->id, workspaceId = workspace.id] {
                                 workspacesAsking.removeItem(itemId, workspaceId);
                             });
            continue;
        }
        WorkspaceItem item;
        // The id is made once per entry at build time, so triggering the same entry twice passes
        // the same item id.
        item.id = QUuid::createUuid();
        item.serverId = serverId;
        item.tmuxSessionName = session.name;
        item.socketName = session.socketName;
        QObject::connect(entry, &QAction::triggered, &menu,
                         [&workspacesAsking, item, workspaceId = workspace.id] {
                             workspacesAsking.addItem(item, workspaceId);
                         });
    }
}

} // namespace pelicarte
