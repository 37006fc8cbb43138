#pragma once

#include "PelicarteCore/model/TmuxSession.h"

#include <QUuid>

class QMenu;

namespace pelicarte {

class WorkspaceListAsking;
class WorkspaceListReading;

namespace WorkspaceMembershipMenu {

// One entry per workspace that files or unfiles the session there. A workspace holds the session
// when it has an item of that server, name and canonical socket: a same-named session on another
// socket is another session.
void addItems(QMenu& menu, const WorkspaceListReading& workspaces,
              WorkspaceListAsking& workspacesAsking, const QUuid& serverId,
              const TmuxSession& session);

} // namespace WorkspaceMembershipMenu

} // namespace pelicarte
