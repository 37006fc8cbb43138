#pragma once

#include "PelicarteKit/events/KeyedListModel.h"

#include "PelicarteCore/model/AgentKind.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/status/AwaitingState.h"

#include <QDateTime>
#include <QSet>
#include <QUuid>

#include <optional>

namespace pelicarte {

class SavedServersReading;
class SessionLabelsReading;
class SessionTitlesReading;
class StatusSamplingReading;
class WorkspaceListReading;
class SessionDiscoveryReading;
class StaleSnapshotsReading;

// One server's live sessions in the active workspace, in the listing's order, with what a row
// shows of each. Follows the features' notices and reports each turn's changes as row inserts,
// removes, moves and dataChanged of the roles that changed, so a view redraws the changed rows
// only.
class SessionListModel : public KeyedListModel {
    Q_OBJECT

public:
    enum Role {
        // Qt::DisplayRole is the display label.
        identityRole = Qt::UserRole + 1, // QString, TmuxSession::id()
        sessionRole,                     // TmuxSession
        statusRole,                      // AwaitingState, none while unsampled
        staleSinceRole,                  // QDateTime, none while the server's states are fresh
        peekTextRole,                    // QString, the scrollback last captured, if any
        agentKindRole,                   // AgentKind
        lastOutputLineRole,              // QString, the activity headline, if any
    };

    struct Sources {
        const SavedServersReading& savedServers;
        const SessionDiscoveryReading& directory;
        const StaleSnapshotsReading& staleSnapshots;
        const StatusSamplingReading& statusSampling;
        const WorkspaceListReading& workspaces;
        const SessionTitlesReading& titles;
        const SessionLabelsReading& labels;
    };

    // What one row shows.
    struct Entry {
        TmuxSession session;
        QString displayLabel;
        std::optional<AwaitingState> status;
        std::optional<QDateTime> staleSince;
        std::optional<QString> peekRawText;
        AgentKind agentKind = AgentKind::unknown;
        std::optional<QString> lastOutputLine;
    };

    SessionListModel(const QUuid& serverId, Sources sources, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const Entry& entry(int row) const { return m_entries.at(row); }
    // The server's visible sessions that the active workspace holds, live and ended.
    QList<TmuxSession> workspaceSessions() const;
    // A session whose shell outlived its agent is listed among the ended ones instead.
    bool isEnded(const TmuxSession& session) const;
    bool isEnded(const SessionStateKey& key) const;
    // Whether a row shows the session of exactly this key.
    bool showsRow(const SessionStateKey& key) const;

private:
    // What the next sync works out again besides the sessions of m_changedKeys: nothing, the
    // rows whose listed session changed, or every row (a whole value they all read changed).
    enum class Due { nothing, listing, everything };
    void followSources();
    void followSampling();
    void scheduleSync(Due due);
    void noteSessionChanged(const SessionStateKey& key);
    void sync();
    // Works out again the rows of the keys' names when each key has a row that stays: a sample
    // changes no more. False when one may join or leave the list, for the whole sync to settle.
    bool refreshSampledRows(const QSet<SessionStateKey>& keys);
    QList<TmuxSession> liveSessions() const;
    void refreshRow(int i, const TmuxSession& session, Due due);
    // The row's entry as the features stand; shown is its present entry, if any.
    Entry entryFor(const TmuxSession& session, const Entry* shown) const;

    const QUuid m_serverId;
    const Sources m_sources;
    QList<Entry> m_entries;
    Due m_due = Due::nothing;
    QSet<SessionStateKey> m_changedKeys;
    bool m_syncScheduled = false;
};

} // namespace pelicarte
