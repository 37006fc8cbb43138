#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/workspacelist/WorkspaceListAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/model/Workspace.h"
#include "PelicarteCore/persistence/WorkspaceExportBundle.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class DefaultsStoreAsking;
class DefaultsStoreReading;
class KnownHostsStoring;
class OtherTerminalsMembership;
class SavedServersAsking;
class SavedServersReading;
class SessionDiscoveryReading;
class WorkspaceListNotices;
class WorkspaceStoring;

// The workspaces and the sessions filed in them: creating, renaming, deleting and ordering them,
// the active one, filing and moving sessions, their saving, repair, export and import.
class WorkspaceList : public QObject, public WorkspaceListReading, public WorkspaceListAsking {
    Q_OBJECT

public:
    // The published values are the model's children; the rest is read through the features given.
    struct Sources {
        QObject* model = nullptr;
        const Clock& clock;
        // Each save's outcome under its source, and how the load went.
        WorkspaceListNotices& notices;
        const SessionDiscoveryReading& directory;
        // An import writes its servers into their file, and shows them once the workspaces are
        // written too.
        const SavedServersReading& savedServers;
        // Asked to save and show an import's servers.
        SavedServersAsking& savedServersAsking;
        std::shared_ptr<WorkspaceStoring> workspaceStore;
        std::shared_ptr<KnownHostsStoring> knownHosts;
    };

    explicit WorkspaceList(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

    Published<QList<Workspace>> m_workspaces{m_sources.model, {}};
    Published<std::optional<QUuid>> m_activeWorkspaceId{m_sources.model, {}};
    Published<QSet<QUuid>> m_bulkCategorizingWorkspaceIds{m_sources.model, {}};
    Published<QSet<QUuid>> m_bulkCleaningWorkspaceIds{m_sources.model, {}};
    Published<bool> m_isCategorizingAllWorkspaces{m_sources.model, false};

public:
    const Published<QList<Workspace>>& workspaces() const override { return m_workspaces; }
    const Published<std::optional<QUuid>>& activeWorkspaceId() const override {
        return m_activeWorkspaceId;
    }
    const Published<QSet<QUuid>>& bulkCategorizingWorkspaceIds() const override {
        return m_bulkCategorizingWorkspaceIds;
    }
    const Published<QSet<QUuid>>& bulkCleaningWorkspaceIds() const override {
        return m_bulkCleaningWorkspaceIds;
    }
    const Published<bool>& isCategorizingAllWorkspaces() const override {
        return m_isCategorizingAllWorkspaces;
    }
    void noteCategorizing(const QUuid& workspaceId, bool running) override;
    void noteCleaning(const QUuid& workspaceId, bool running) override;
    void noteCategorizingAll(bool running) override;

    QUuid addWorkspace(const QString& name) override;
    void renameWorkspace(const QUuid& workspaceId, const QString& name) override;
    void deleteWorkspace(const QUuid& workspaceId) override;
    // A list view's reorder: the workspaces at offsets go before the one at destination.
    void moveWorkspaces(const QSet<qsizetype>& offsets, qsizetype destination);
    void setActiveWorkspace(const std::optional<QUuid>& workspaceId) override;
    void replaceWorkspaces(const QList<Workspace>& list) override;
    qsizetype workspaceIndex(const QUuid& workspaceId) const override;
    std::optional<QUuid> defaultWorkspaceId() const override;
    QList<Workspace>
    workspacesContainingSession(const QString& sessionName, const QUuid& serverId,
                                const std::optional<QString>& socketName) const override;

    // Workspace items. A session is (server, name, canonical socket); its title, conversation id
    // and agent reference travel with it, its item id and layout do not.
    SavedItemFields savedItemFields(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName) const override;
    void addItem(const WorkspaceItem& item, const QUuid& workspaceId) override;
    void moveItem(const QUuid& serverId, const QString& sessionName,
                  const std::optional<QString>& socketName, const std::optional<QUuid>& from,
                  const QUuid& to) override;
    void moveItemAcrossWorkspaces(const QUuid& serverId, const QString& sessionName,
                                  const std::optional<QString>& socketName,
                                  const QUuid& to) override;
    void fileAsAsked(const SessionNavigationTarget& session, const QUuid& to,
                     const OtherTerminalsMembership& otherTerminals) override;
    std::optional<QString>
    keptShellTitle(const SessionNavigationTarget& session, const QUuid& to,
                   const OtherTerminalsMembership& otherTerminals) const override;
    void removeItem(const QUuid& itemId, const QUuid& workspaceId) override;
    void moveAllItems(const QUuid& from, const QUuid& to) override;
    void updatePaneLayout(const PaneLayout& layout, const QUuid& itemId, const QUuid& workspaceId);
    bool changeItems(const std::function<bool(WorkspaceItem&)>& change) override;
    bool removeItems(const std::function<bool(const WorkspaceItem&)>& matches,
                     const std::optional<QUuid>& fromWorkspace = std::nullopt) override;

    // Reads the store, repairs and sorts what it holds; an empty or unreadable store gives a
    // list of one "Default" workspace.
    void loadWorkspaces();
    // The stored active workspace when it still exists, else the first.
    void restoreActiveWorkspace(const std::optional<QUuid>& stored);
    // The active workspace kept in the defaults: written on each change, restored from them
    // (none read in an ephemeral run, which writes nothing either).
    void keepActiveWorkspaceIn(DefaultsStoreAsking& preferences);
    void restoreActiveWorkspace(const DefaultsStoreReading& preferences);
    // Repair and saving. Items compare by endpoint, so twins of one saved server are one.
    Workspace::ServerKey endpointServerKey() const override;
    void saveWorkspaces() override;
    // A session filed in several workspaces stays only in the one changed last.
    void deduplicateWorkspaceItems();

    void fileSessionsBySyncedHash(const QUuid& serverId) override;
    void backfillUnfiledSessions(const QUuid& serverId,
                                 const OtherTerminalsMembership& otherTerminals) override;
    // Ended sessions the user dismissed: never filed into the default workspace while listed.
    const QSet<SessionStateKey>& dismissedEndedSessions() const { return m_dismissedEndedSessions; }
    void dismissEndedSession(const SessionStateKey& key) override;

    // Export and import of the servers and workspaces.
    WorkspaceExportBundle buildExportBundle() const override;
    // Writes the bundle atomically; throws the writing error.
    void writeExportBundle(const QString& path) const;
    WorkspaceImportResult importBundle(const QString& path, WorkspaceImportMode mode) override;

private:
    // Files the item into the workspace at target, or merges its saved fields into the copy
    // there, dating the workspace; false when nothing changed. Nothing is saved.
    bool placeItem(const WorkspaceItem& item, qsizetype target);
    bool mergeSavedFields(const WorkspaceItem& source, qsizetype itemIndex,
                          qsizetype workspaceIndex);
    WorkspaceItem movedItem(const QUuid& serverId, const QString& sessionName,
                            const std::optional<QString>& socketName) const;

    QSet<SessionStateKey> m_dismissedEndedSessions;
};

} // namespace pelicarte
