#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/background/SessionRefreshing.h"
#include "PelicarteKit/discovery/SessionAliveness.h"
#include "PelicarteKit/discovery/SessionDiscoveryAsking.h"
#include "PelicarteKit/sampling/ServerFreshness.h"
#include "PelicarteKit/servers/ConnectionStateAttempt.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class DiagnosticLog;
class FavoritesAsking;
class SamplingExtrasAsking;
class SamplingExtrasReading;
class ServerConnectionsAsking;
class ServerConnectionsReading;
class SSHConnection;
class StatusSamplingAsking;
class StatusSamplingReading;
class WorkspaceListAsking;
class WorkspaceListReading;
class SavedServersReading;
class SessionDirectory;
class StaleSnapshots;
class SessionLabelsReading;
class SessionGroupsReading;
class SessionTitlesAsking;
class SessionTitlesReading;
struct SlowerHalfReads;

// Session discovery per server: the listing with its merge and owners, the status sweep with its
// lost-contact bookkeeping, the deputy directories, the sweep's reading extras, the checks of one
// session and the pruning of sessions that have gone.
class SessionDiscovery : public SessionRefreshing, public SessionDiscoveryAsking {
    Q_OBJECT

public:
    // The features whose values discovery reads and writes, and those it asks.
    struct Sources {
        SessionDirectory& directory;
        const SavedServersReading& savedServers;
        StaleSnapshots& staleSnapshots;
        const WorkspaceListReading& workspaceList;
        WorkspaceListAsking& workspaceListAsking;
        FavoritesAsking& favorites;
        const StatusSamplingReading& statusSampling;
        // Given each sweep's rows and facts to publish.
        StatusSamplingAsking& statusSamplingAsking;
        const SamplingExtrasReading& samplingExtras;
        SamplingExtrasAsking& samplingExtrasAsking;
        const SessionTitlesReading& sessionTitles;
        SessionTitlesAsking& sessionTitlesAsking;
        ServerConnectionsAsking& connections;
        // Which servers' automatic reconnects are paused.
        const ServerConnectionsReading& connectionsReading;
        const SessionLabelsReading& labels;
        const SessionGroupsReading& groups;
        const Clock& clock;
        DiagnosticLog& log;
    };

    explicit SessionDiscovery(Sources sources);

    // Lists the server's sessions over one connection, publishes the roster while the refresh's
    // data lease holds, reads the owners and brings what hangs on the roster up to date. The
    // outcome shows in the connection state and the server's presentation; nothing is thrown.
    QCoro::Task<void> refreshSessions(QUuid serverId, AppModelTaskScope scope = {}) override;
    QList<TmuxSession> mergeSessionList(const QUuid& serverId,
                                        const QList<TmuxSession>& fresh) const override;
    void publishMergedListing(const QUuid& serverId, const QList<TmuxSession>& fresh) override;
    void adoptRoster(const QUuid& serverId, const QList<TmuxSession>& sessions) override;
    void noteCreatedSession(const QUuid& serverId, const TmuxSession& session) override;
    void withdrawCreatedSession(const QUuid& serverId, const TmuxSession& session) override;
    // The name the server gives itself, as a sweep or a refresh read it: published, and the
    // titles that are only noise now scrubbed.
    void rememberRemoteHostname(const QUuid& serverId, const QString& hostname);

    // One status-sampler tick for the server: a pane-tail sample every time, the roster and the
    // slower extras at most every 16 s. Never throws.
    QCoro::Task<void> sampleSessionStatuses(QUuid serverId, AppModelTaskScope scope = {}) override;
    // Live while the server answers sweeps; stale after three misses in a row following a success.
    ServerFreshness serverFreshness(const QUuid& serverId) const;
    void updateStaleSnapshotSignal(const QUuid& serverId);
    const QSet<QUuid>& sweptServerIds() const override { return m_sweptServerIds; }
    void noteSwept(const QUuid& serverId) { m_sweptServerIds.insert(serverId); }

    // The deputy cards of one server, over a connection of its own; never throws.
    QCoro::Task<void> refreshDeputyDirectory(QUuid serverId);
    // The same over a connection open already; a failed read drops the server's cards.
    QCoro::Task<void> refreshDeputyDirectory(QUuid serverId, const TmuxService& service);
    // Every server whose roster runs a deputy, all at once.
    QCoro::Task<void> refreshAllDeputyDirectories() override;
    // Whether the sweep has asked for the server's deputy directory since it was saved.
    bool deputyDirectoryRefreshAttempted(const QUuid& serverId) const {
        return m_deputyDirectoryRefreshAttemptedServerIds.contains(serverId);
    }
    void forgetServer(const QUuid& serverId);

    // The sweep's reading extras: the last human turns, the agents' child counts and working
    // directories, and the plain terminals kept out of the catch-all workspace.
    QCoro::Task<void> refreshLastHumanTurns(QUuid serverId, const TmuxService& service);
    QCoro::Task<void> refreshAgentChildCounts(QUuid serverId, const TmuxService& service) override;
    // Publishes this server's child counts (when both their parts were read) and working
    // directories (when read) from what the child-count pass read.
    void applyPaneExtras(const QUuid& serverId, const TmuxService::PaneExtras& extras);
    void evictOtherTerminalsFromCatchAll();
    // The "Other terminals" set worked out from every server's sampled sessions.
    void refreshOtherTerminalDisplayIfChanged();
    // The same after a sweep of one server: only its part is worked out again, the others' kept,
    // unless the saved servers changed since the last refresh.
    void refreshOtherTerminalDisplayIfChanged(const QUuid& serverId);

    QCoro::Task<bool> pruneIfSessionGone(QUuid serverId, QString sessionName,
                                         std::optional<QString> socketName,
                                         AppModelTaskScope scope = {}) override;
    QCoro::Task<SessionAliveness> sessionAliveness(QUuid serverId, QString sessionName,
                                                   std::optional<QString> socketName,
                                                   AppModelTaskScope scope = {}) override;

    // Run after a listing. Sessions of a socket that failed to answer count as listed.
    void pruneStaleWorkspaceItems(const QUuid& serverId, const QList<TmuxSession>& liveSessions,
                                  const QList<std::optional<QString>>& unansweredSockets = {});
    // Removes the session (canonical socket) from every workspace and its recent entries (socket
    // as given); its star stays.
    void forgetSessionEverywhere(const QUuid& serverId, const QString& sessionName,
                                 const std::optional<QString>& socketName) override;

private:
    QCoro::Task<void> refreshSessionsOn(const Server& server, const ConnectionStateAttempt& attempt,
                                        AppModelTaskScope scope);
    void failRefresh(const Server& server, const ConnectionStateAttempt& attempt,
                     const std::exception_ptr& error);
    // A failed read leaves the name as it was.
    QCoro::Task<void> refreshRemoteHostname(QUuid serverId, const TmuxService& service,
                                            CancellationToken cancellation);

    // The server's connection, its success noted; none when the connect was cancelled or failed,
    // the failure handed to failed first.
    QCoro::Task<std::shared_ptr<SSHConnection>>
    connectOrNone(const Server& server,
                  const std::function<void(const std::exception_ptr&)>& failed);
    QCoro::Task<void> sweep(const Server& server, AppModelTaskScope scope);
    static QCoro::Task<TmuxService::HostAndPaneTails>
    sampleInChunks(TmuxService service, std::shared_ptr<PaneSweepMemory> memory, bool withHostname,
                   std::shared_ptr<PaneSweepReading::Chunks> chunks,
                   CancellationToken cancellation);
    // Publishes each chunk as it comes, one after another, until the queue closes.
    QCoro::Task<void> publishChunks(std::shared_ptr<PaneSweepReading::Chunks> chunks,
                                    QUuid serverId, quint64 epoch);
    bool slowerHalfDue(const QUuid& serverId, const QDateTime& now) const;
    // The listing as the server's roster, unless it is empty (TmuxRosterMerge::adopt).
    void adoptListing(const QUuid& serverId, const QList<TmuxSession>& listed);
    // Lists the server now when its sample names a session the roster lacks that no listing
    // since has left out: a session made on the server shows with the next sweep, not two later.
    QCoro::Task<void> listSessionsTheSampleFound(QUuid serverId, const TmuxService& service,
                                                 const QList<PaneTail>& tails,
                                                 CancellationToken cancellation);
    QSet<SessionStateKey> unlistedSessions(const QUuid& serverId,
                                           const QList<PaneTail>& tails) const;
    QCoro::Task<void> sweepSlowerHalf(const Server& server, const TmuxService& service,
                                      SlowerHalfReads reads, AppModelTaskScope scope);
    void noteSweepFailure(const Server& server, const std::exception_ptr& error,
                          bool fromConnection);
    // The sampled sessions, of one server or of all, that belong only in "Other terminals".
    QSet<SessionStateKey> otherTerminalKeys(const std::optional<QUuid>& serverId) const;

    QCoro::Task<bool> checkAndPruneSession(const Server& server, QString sessionName,
                                           std::optional<QString> socketName,
                                           AppModelTaskScope scope);

    const Sources m_sources;
    QHash<QUuid, QDateTime> m_samplerTickInFlightSince;
    QHash<QUuid, qint64> m_consecutiveSweepFailures;
    QSet<QUuid> m_loggedStaleOutage;
    QHash<QUuid, QDateTime> m_lastSidecarTitleRefreshAt;
    // Per server, the sampled sessions its last listing left out.
    QHash<QUuid, QSet<SessionStateKey>> m_unlistedAfterListing;
    // Per server, the address its sweeps last read the host name at, since the last failed sweep:
    // the name can change only with the address or after the server was out of reach.
    QHash<QUuid, QString> m_hostnameReadAt;
    QSet<QUuid> m_deputyDirectoryRefreshAttemptedServerIds;
    // Servers whose session metadata sweep completed at least once.
    QSet<QUuid> m_sweptServerIds;
    // A server added, edited or deleted can change any server's part of the "Other terminals".
    bool m_otherTerminalsWholeRefreshDue = true;
};

} // namespace pelicarte
