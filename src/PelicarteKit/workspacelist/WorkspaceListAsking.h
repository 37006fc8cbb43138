#pragma once

#include "PelicarteCore/model/Workspace.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace pelicarte {

class OtherTerminalsMembership;

// What other features ask of the workspaces: filing, moving and changing sessions' items, the
// active workspace, saving, and the bulk runs they start on whole workspaces.
class WorkspaceListAsking {
public:
    // A bulk sort of one workspace, a clean-up of one, or a sort of all starts or ends.
    virtual void noteCategorizing(const QUuid& workspaceId, bool running) = 0;
    virtual void noteCleaning(const QUuid& workspaceId, bool running) = 0;
    virtual void noteCategorizingAll(bool running) = 0;

    // None when absent.
    virtual void setActiveWorkspace(const std::optional<QUuid>& workspaceId) = 0;
    // A list worked out from this one, such as a merge of a backup's: published as given, nothing
    // repaired or saved.
    virtual void replaceWorkspaces(const QList<Workspace>& list) = 0;

    virtual void addItem(const WorkspaceItem& item, const QUuid& workspaceId) = 0;
    // The session leaves every other workspace for that one, keeping what it carries, and the
    // list is saved; a target that names nothing changes nothing.
    virtual void moveItemAcrossWorkspaces(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName,
                                          const QUuid& to) = 0;
    // Apply change to every item, or remove the items that match (from the one workspace given,
    // else from all), dating the workspaces changed; true when any changed. Nothing is saved.
    virtual bool changeItems(const std::function<bool(WorkspaceItem&)>& change) = 0;
    virtual bool removeItems(const std::function<bool(const WorkspaceItem&)>& matches,
                             const std::optional<QUuid>& fromWorkspace = std::nullopt) = 0;

    // Drops items filed twice (compared by endpoint) and writes the list; a failure is reported
    // under the workspaces' source.
    virtual void saveWorkspaces() = 0;
    // Filing listed sessions that no workspace holds: by synced hash, else into the default
    // workspace unless only the other terminals' group shows them.
    virtual void fileSessionsBySyncedHash(const QUuid& serverId) = 0;
    virtual void backfillUnfiledSessions(const QUuid& serverId,
                                         const OtherTerminalsMembership& otherTerminals) = 0;

protected:
    ~WorkspaceListAsking() = default;
};

} // namespace pelicarte
