#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteCore/model/LiveTitleKey.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/model/Workspace.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/titles/SessionTitlesAsking.h"
#include "PelicarteKit/titles/SessionTitlesReading.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/model/ProviderSessionRef.h"
#include "PelicarteCore/persistence/ListStoring.h"
#include "PelicarteCore/tmux/TmuxListParser.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class FavoritesAsking;
class FavoritesReading;
class SavedServersReading;
class TmuxService;
class WorkspaceListAsking;
class WorkspaceListReading;
struct PersistedSessionTitle;
struct ProvisionalTitle;
class SessionDiscoveryReading;
struct SidecarReads;
class StatusSamplingReading;

// Session titles, live and remembered, and the agent conversations behind each tmux session:
// what the panes and the sidecars report, the remembered titles on file and the cached titles of
// filed sessions.
class SessionTitles : public SessionTitlesReading, public SessionTitlesAsking {
    Q_OBJECT

public:
    static constexpr int restoredSessionTitlesCap = 2000;

    // The published values are the model's children; the rest is read through the features given.
    struct Sources {
        QObject* model = nullptr;
        const Clock& clock;
        const SessionDiscoveryReading& directory;
        const WorkspaceListReading& workspaceList;
        WorkspaceListAsking& workspaceListAsking;
        const FavoritesReading& favorites;
        FavoritesAsking& favoritesAsking;
        const SavedServersReading& savedServers;
        std::shared_ptr<ListStoring<PersistedSessionTitle>> store;
        // Whose pane titles become live titles.
        const StatusSamplingReading& statusSampling;
    };

    explicit SessionTitles(Sources sources);
    // Lands the saves still waiting for the next turn, so a quit in a sweep's turn keeps them.
    ~SessionTitles() override;

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

public:
    const Published<QHash<LiveTitleKey, QString>>& liveSessionTitles() const override {
        return m_liveSessionTitles;
    }
    const Published<QHash<LiveTitleKey, ProviderSessionRef>>&
    providerSessionRefsByTmux() const override {
        return m_providerSessionRefsByTmux;
    }
    const Published<QHash<LiveTitleKey, QString>>& restoredSessionTitles() const override {
        return m_restoredSessionTitles;
    }
    const Published<QHash<LiveTitleKey, QString>>& codexSessionPathsByTmux() const override {
        return m_codexSessionPathsByTmux;
    }
    const Published<QHash<LiveTitleKey, QString>>& geminiSessionPathsByTmux() const override {
        return m_geminiSessionPathsByTmux;
    }
    const Published<QHash<LiveTitleKey, QString>>& agentSessionOwnersByTmux() const override {
        return m_agentSessionOwnersByTmux;
    }
    const Published<QHash<QString, QString>>& provisionalTitlesBySessionId() const override {
        return m_provisionalTitlesBySessionId;
    }
    const Published<QSet<QString>>& provisionalTitleInFlight() const override {
        return m_provisionalTitleInFlight;
    }
    void noteProvisionalTitle(const QString& sessionId, const QString& title) override;
    void dropProvisionalTitles(const QSet<QString>& sessionIds) override;
    void noteProvisionalTitleAsked(const QString& sessionId) override;
    void noteProvisionalTitleAnswered(const QString& sessionId) override;
    const Published<QHash<LiveTitleKey, QString>>& claudeSessionIdsByTmux() const override {
        return m_claudeSessionIdsByTmux;
    }
    const Published<QHash<LiveTitleKey, QString>>& claudeOwnerUsersByTmux() const override {
        return m_claudeOwnerUsersByTmux;
    }
    void noteSessionConversation(const LiveTitleKey& key, const QString& conversationId) override;
    void noteSessionConversationOwner(const LiveTitleKey& key, const QString& ownerUser) override;
    const Published<QHash<QString, QDateTime>>& lastHumanTurnBySessionId() const override {
        return m_lastHumanTurnBySessionId;
    }
    void noteLastHumanTurn(const QString& sessionId, const QDateTime& at) override;

    quint64 liveTitleKeysRevision() const override { return m_liveTitleKeysRevision; }

    // Replaces the provisional titles with the stored ones (none when the store cannot be read,
    // untouched without a store).
    void loadProvisionalTitles(const std::shared_ptr<ListStoring<ProvisionalTitle>>& store);
    // Reads the remembered titles on file; an unreadable file leaves none.
    void loadSessionTitles();
    // Remembered titles, under the canonical socket; true when the remembered text changed.
    bool noteRestoredSessionTitle(const LiveTitleKey& key, const QString& title);
    // Saves the newest 2000 remembered titles; a failed save is dropped.
    void persistSessionTitles();
    const QHash<LiveTitleKey, QDateTime>& restoredSessionTitleSeenAt() const {
        return m_restoredSessionTitleSeenAt;
    }
    // The pane's title of a live session, when useful: published, remembered and cached on every
    // item filing the session. The maps change at once; a sweep records a title per row, so
    // their notices, the saves and the cached titles land once, on the next turn of the event
    // loop, for all of this turn's titles.
    void recordLiveSessionTitle(const QUuid& serverId, const QString& sessionName,
                                const std::optional<QString>& socketName,
                                const QString& title) override;
    // Leading "*" and "✳" busy marks and surrounding blanks removed.
    static QString cleanAssistantTitle(const QString& title);
    void backfillCachedTitles(const QUuid& serverId) override;
    void scrubCachedTitleNoise(const QUuid& serverId) override;
    std::optional<QString>
    firstCachedTitle(const QUuid& serverId, const QString& sessionName,
                     const std::optional<QString>& socketName) const override;
    bool isUsefulSessionTitle(const QString& title, const QUuid& serverId) const override;
    std::optional<QString> resolvedClaudeSessionId(const QUuid& serverId,
                                                   const QString& sessionName,
                                                   const std::optional<QString>& socketName,
                                                   const LiveTitleKey& exactKey) const override;

    QCoro::Task<void> applySidecarTitles(QUuid serverId, const TmuxService& service,
                                         CancellationToken cancellation) override;
    void applySidecarReads(const QUuid& serverId, const SidecarReads& reads) override;
    // The sidecar pass over what the agents publish beside their sessions, with its saves.
    void applySidecarRecords(const QUuid& serverId,
                             const QList<TmuxListParser::SidecarTitle>& records);
    void ingestAgentSessionIds(const QList<TmuxListParser::AgentSessionId>& records,
                               const QUuid& serverId);

private:
    // A pane's title, cleaned, as the session's live title unless it only repeats the name.
    void notePaneTitle(const SessionStateKey& key, const QString& paneTitle);
    // Stores the remembered title, under the canonical socket, without announcing it; true when
    // the remembered text changed.
    bool rememberQuietly(const LiveTitleKey& key, const QString& title);
    // What this turn's live titles changed, landed once at its end.
    struct RecordedTitles {
        bool live = false;
        bool restored = false;
        // Under the canonical socket.
        QHash<LiveTitleKey, QString> cached;
    };
    void landRecordedTitles();
    // Applies change to every item of the server and dates the workspaces it changed; true when
    // any changed. Nothing is saved.
    bool changeItemsOf(const QUuid& serverId, const std::function<bool(WorkspaceItem&)>& change);
    // What the workspaces' items tell of each session, for the lookups every row makes at every
    // sweep: read again only once the workspaces changed.
    struct WorkspaceItemIndex {
        QList<Workspace> workspaces;
        QHash<LiveTitleKey, QString> cachedTitles;
        QHash<LiveTitleKey, QString> conversationIds;
    };
    const WorkspaceItemIndex& workspaceItemIndex() const;

    Published<QHash<LiveTitleKey, QString>> m_liveSessionTitles{m_sources.model, {}};
    Published<QHash<LiveTitleKey, ProviderSessionRef>> m_providerSessionRefsByTmux{m_sources.model,
                                                                                   {}};
    Published<QHash<LiveTitleKey, QString>> m_restoredSessionTitles{m_sources.model, {}};
    Published<QHash<LiveTitleKey, QString>> m_codexSessionPathsByTmux{m_sources.model, {}};
    Published<QHash<LiveTitleKey, QString>> m_geminiSessionPathsByTmux{m_sources.model, {}};
    Published<QHash<LiveTitleKey, QString>> m_agentSessionOwnersByTmux{m_sources.model, {}};
    Published<QHash<QString, QString>> m_provisionalTitlesBySessionId{m_sources.model, {}};
    Published<QSet<QString>> m_provisionalTitleInFlight{m_sources.model, {}};
    Published<QHash<LiveTitleKey, QString>> m_claudeSessionIdsByTmux{m_sources.model, {}};
    Published<QHash<LiveTitleKey, QString>> m_claudeOwnerUsersByTmux{m_sources.model, {}};
    Published<QHash<QString, QDateTime>> m_lastHumanTurnBySessionId{m_sources.model, {}};
    QHash<LiveTitleKey, QDateTime> m_restoredSessionTitleSeenAt;
    std::optional<RecordedTitles> m_recordedTitles;
    quint64 m_liveTitleKeysRevision = 0;
    mutable std::optional<WorkspaceItemIndex> m_workspaceItemIndex;
};

} // namespace pelicarte
