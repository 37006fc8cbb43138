#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/ProviderSessionRef.h"
#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/model/Workspace.h"
#include "PelicarteCore/persistence/WorkspaceExportBundle.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

namespace pelicarte {

class OtherTerminalsMembership;

// The workspaces as other features see them: the list, the active one, where sessions are
// filed, and which workspaces a bulk sort or clean-up is running on.
class WorkspaceListReading {
public:
    // What a filed session carries with it: its title, conversation id and agent reference.
    struct SavedItemFields {
        std::optional<QString> cachedTitle;
        std::optional<QString> claudeConversationId;
        std::optional<ProviderSessionRef> providerSessionRef;
    };

    virtual const Published<QList<Workspace>>& workspaces() const = 0;
    virtual const Published<std::optional<QUuid>>& activeWorkspaceId() const = 0;
    // The workspaces whose sessions are being sorted or cleaned up now, and whether a sort of
    // every workspace runs.
    virtual const Published<QSet<QUuid>>& bulkCategorizingWorkspaceIds() const = 0;
    virtual const Published<QSet<QUuid>>& bulkCleaningWorkspaceIds() const = 0;
    virtual const Published<bool>& isCategorizingAllWorkspaces() const = 0;

    // How items name their server: by endpoint, so twins of one saved server are one.
    virtual Workspace::ServerKey endpointServerKey() const = 0;
    // The workspace's position in the list, -1 when none has that id.
    virtual qsizetype workspaceIndex(const QUuid& workspaceId) const = 0;
    // Where unfiled sessions go: lowest sortIndex, then earliest created, then list order.
    virtual std::optional<QUuid> defaultWorkspaceId() const = 0;
    // The workspaces filing that session (socket names compared canonically), in their order.
    virtual QList<Workspace>
    workspacesContainingSession(const QString& sessionName, const QUuid& serverId,
                                const std::optional<QString>& socketName) const = 0;
    // Each field from the first item filing the session (canonical socket) that has it.
    virtual SavedItemFields savedItemFields(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName) const = 0;
    // The title a plain shell filed as asked into that workspace keeps, or none.
    virtual std::optional<QString>
    keptShellTitle(const SessionNavigationTarget& session, const QUuid& to,
                   const OtherTerminalsMembership& otherTerminals) const = 0;
    // The servers and workspaces to export; the bundle carries nothing secret.
    virtual WorkspaceExportBundle buildExportBundle() const = 0;

    // One more than the largest sortIndex of list; 0 for an empty list.
    static qint64 nextWorkspaceSortIndex(const QList<Workspace>& list);
    // The items grouped by server, the groups in the order their servers first appear and each
    // group in the items' order.
    static QList<std::pair<QUuid, QList<WorkspaceItem>>>
    itemsByServer(const QList<WorkspaceItem>& items);

protected:
    ~WorkspaceListReading() = default;
};

} // namespace pelicarte
