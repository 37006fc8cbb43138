#pragma once

#include "PelicarteCore/model/LiveTitleKey.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/events/Published.h"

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

class Favorites;
class SavedServers;
class TmuxService;
class WorkspaceList;
struct PersistedSessionTitle;
struct ProvisionalTitle;
struct SessionDirectory;
struct SidecarReads;
class StatusSampling;
struct WorkspaceItem;

// Session titles, live and remembered, and the agent conversations behind each tmux session:
// what the panes and the sidecars report, the remembered titles on file and the cached titles of
// filed sessions.
class SessionTitles : public QObject {
    Q_OBJECT

public:
    static constexpr int restoredSessionTitlesCap = 2000;

    // The published values are the model's children; the rest is read through the features given.
    struct Sources {
        QObject* model = nullptr;
        std::function<QDateTime()> clock;
        SessionDirectory* directory = nullptr;
        WorkspaceList* workspaceList = nullptr;
        Favorites* favorites = nullptr;
        const SavedServers* savedServers = nullptr;
        std::shared_ptr<ListStoring<PersistedSessionTitle>> store;
        // Whose pane titles become live titles.
        const StatusSampling* statusSampling = nullptr;
    };

    explicit SessionTitles(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

public:
    Published<QHash<LiveTitleKey, QString>> liveSessionTitles{m_sources.model, {}};
    Published<QHash<LiveTitleKey, QString>> restoredSessionTitles{m_sources.model, {}};
    Published<QHash<QString, QString>> provisionalTitlesBySessionId{m_sources.model, {}};
    Published<QSet<QString>> provisionalTitleInFlight{m_sources.model, {}};
    Published<QHash<LiveTitleKey, QString>> claudeSessionIdsByTmux{m_sources.model, {}};
    Published<QHash<LiveTitleKey, QString>> claudeOwnerUsersByTmux{m_sources.model, {}};
    Published<QHash<LiveTitleKey, QString>> codexSessionPathsByTmux{m_sources.model, {}};
    Published<QHash<LiveTitleKey, QString>> geminiSessionPathsByTmux{m_sources.model, {}};
    Published<QHash<LiveTitleKey, QString>> agentSessionOwnersByTmux{m_sources.model, {}};
    Published<QHash<LiveTitleKey, ProviderSessionRef>> providerSessionRefsByTmux{m_sources.model,
                                                                                 {}};
    Published<QHash<QString, QDateTime>> lastHumanTurnBySessionId{m_sources.model, {}};

    // Advances whenever a session gains or loses its live title, and not when only a text
    // changes: what depends on which sessions have one is fresh while it holds.
    quint64 liveTitleKeysRevision() const { return m_liveTitleKeysRevision; }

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
                                const std::optional<QString>& socketName, const QString& title);
    // Leading "*" and "✳" busy marks and surrounding blanks removed.
    static QString cleanAssistantTitle(const QString& title);
    // The listed titles of the server's sessions, remembered and cached where none was.
    void backfillCachedTitles(const QUuid& serverId);
    // Records the name the server gives itself and scrubs titles that are only noise now.
    void rememberRemoteHostname(const QString& hostname, const QUuid& serverId);
    QCoro::Task<void> refreshRemoteHostname(QUuid serverId, const TmuxService& service,
                                            CancellationToken cancellation);
    // The first non-empty cached title of the first workspace item of that session (exact socket).
    std::optional<QString> firstCachedTitle(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName) const;
    // Whether a title names the session rather than its server or host.
    bool isUsefulSessionTitle(const QString& title, const QUuid& serverId) const;
    // The conversation the session's agent runs: the live one under the exact key, then under
    // the other spellings of its socket, then a filed or starred session's.
    std::optional<QString> resolvedClaudeSessionId(const QUuid& serverId,
                                                   const QString& sessionName,
                                                   const std::optional<QString>& socketName,
                                                   const LiveTitleKey& exactKey) const;

    // Reads the sidecars and applies them; a failed read changes nothing.
    QCoro::Task<void> applySidecarTitles(QUuid serverId, const TmuxService& service,
                                         CancellationToken cancellation);
    void applySidecarReads(const QUuid& serverId, const SidecarReads& reads);
    // The sidecar pass over what the agents publish beside their sessions, with its saves.
    void applySidecarRecords(const QUuid& serverId,
                             const QList<TmuxListParser::SidecarTitle>& records);
    void ingestAgentSessionIds(const QList<TmuxListParser::AgentSessionId>& records,
                               const QUuid& serverId);

Q_SIGNALS:
    // The server's sidecars were read.
    void sidecarsRead(const QUuid& serverId);
    // A sidecar pass changed the Claude conversation of a tmux session.
    void claudeSessionIdsChanged();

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
    // Drops cached, live and remembered titles of the server that are only noise now.
    void scrubCachedTitleNoise(const QUuid& serverId);
    // Applies change to every item of the server and dates the workspaces it changed; true when
    // any changed. Nothing is saved.
    bool changeItemsOf(const QUuid& serverId, const std::function<bool(WorkspaceItem&)>& change);

    QHash<LiveTitleKey, QDateTime> m_restoredSessionTitleSeenAt;
    std::optional<RecordedTitles> m_recordedTitles;
    quint64 m_liveTitleKeysRevision = 0;
};

} // namespace pelicarte
