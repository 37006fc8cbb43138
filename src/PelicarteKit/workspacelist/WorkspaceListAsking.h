#pragma once

#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/model/Workspace.h"
#include "PelicarteCore/persistence/WorkspaceExportBundle.h"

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

    // Workspaces: names are stored as given; a new one becomes active.
    virtual QUuid addWorkspace(const QString& name) = 0;
    virtual void renameWorkspace(const QUuid& workspaceId, const QString& name) = 0;
    virtual void deleteWorkspace(const QUuid& workspaceId) = 0;
    // None when absent.
    virtual void setActiveWorkspace(const std::optional<QUuid>& workspaceId) = 0;
    // A list worked out from this one, such as a merge of a backup's: published as given, nothing
    // repaired or saved.
    virtual void replaceWorkspaces(const QList<Workspace>& list) = 0;

    virtual void addItem(const WorkspaceItem& item, const QUuid& workspaceId) = 0;
    virtual void removeItem(const QUuid& itemId, const QUuid& workspaceId) = 0;
    // The session leaves the workspace from (none: it leaves none) for to, keeping what it
    // carries, and the list is saved; or every item of one workspace goes to another.
    virtual void moveItem(const QUuid& serverId, const QString& sessionName,
                          const std::optional<QString>& socketName,
                          const std::optional<QUuid>& from, const QUuid& to) = 0;
    virtual void moveAllItems(const QUuid& from, const QUuid& to) = 0;
    // The session leaves every other workspace for that one, keeping what it carries, and the
    // list is saved; a target that names nothing changes nothing.
    virtual void moveItemAcrossWorkspaces(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName,
                                          const QUuid& to) = 0;
    // Files the session into that workspace alone, as the user asked with a menu or a drag. A
    // plain shell filed so into the default workspace, which leaves plain shells to the other
    // terminals, keeps the label it was filed under (else its name) as its title, and with it its
    // place there.
    virtual void fileAsAsked(const SessionNavigationTarget& session, const QUuid& to,
                             const OtherTerminalsMembership& otherTerminals) = 0;
    // An ended session the user dismissed: never filed into the default workspace while listed.
    virtual void dismissEndedSession(const SessionStateKey& key) = 0;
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

    // Imports an exported bundle. Throws WorkspaceImportError for a bad file, or the store's
    // error when saving fails (then also recorded as the last save error; the published lists
    // stay as they were).
    virtual WorkspaceImportResult importBundle(const QString& path, WorkspaceImportMode mode) = 0;

protected:
    ~WorkspaceListAsking() = default;
};

} // namespace pelicarte
