// Session discovery per server: the listing, its merge and publication, the owner registry and
// what hangs on the roster.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ConnectionState.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WhileAlive.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/concurrency/NoneOnFailure.h"
#include "PelicarteCore/presentation/SessionOwnership.h"
#include "PelicarteCore/tmux/TmuxRosterMerge.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <cstdio>

namespace pelicarte {

namespace {

// With "|| true" and the dropped error output, a missing file reads as empty text instead of a
// failed command.
const QString ownershipRegistryCommand =
    QStringLiteral("cat /srv/agents/pelicarte/ownership.jsonl 2>/dev/null || true");

} // namespace

// ---- Refreshing one server ----

QCoro::Task<void> AppModel::refreshSessions(QUuid serverId, AppModelTaskScope scope) {
    const Server* found = savedServer(serverId);
    if (!found)
        co_return;
    // A copy, because the saved entry may change or vanish while the refresh is suspended.
    const Server server = *found;
    // Begun before the first await, so the attempt stands for this refresh from its start;
    // publishing, finishing, cancelling and failing all refer back to it.
    const ConnectionStateAttempt attempt =
        serverConnections().beginConnectionStateAttempt(serverId, SessionWriteSource::refresh);
    const QPointer<AppModel> alive(this);
    std::exception_ptr failure;
    try {
        co_await refreshSessionsOn(server, attempt, std::move(scope));
    } catch (...) {
        failure = std::current_exception();
    }
    // The error is kept and handled outside the catch block. Handling it uses the model, which may
    // have been destroyed during the await, hence the second test.
    if (failure && alive)
        failRefresh(server, attempt, failure);
}

// The roster is published and the server shown as connected before the slower extras: owners,
// labels, titles, last human turns and pane states. The scope is taken by value because its
// cancellation token is used across all of the awaits.
QCoro::Task<void> AppModel::refreshSessionsOn(const Server& server,
                                              const ConnectionStateAttempt& attempt,
                                              AppModelTaskScope scope) {
    const QUuid serverId = server.id;
    const CancellationToken& cancellation = scope.cancellation();
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, serverConnections().connectTo(server));
    const BackgroundClose closing{connection};
    const TmuxService service(connection);
    co_await whileAlive(this, refreshRemoteHostname(serverId, service, cancellation));
    // The hostname step passes over a failed read, so cancellation is tested here before the
    // sessions are listed.
    cancellation.throwIfCancelled();
    const TmuxService::SessionListing listing =
        co_await whileAlive(this, service.listSessionsWithFailures(cancellation));
    const QList<TmuxSession> merged = mergeSessionList(serverId, listing.sessions);
    // Only the attempt that still holds the current lease may write the roster; an overtaken
    // refresh would otherwise replace newer sessions with its own older ones.
    if (serverConnections().isCurrent(attempt.dataLease))
        sessionDirectory().sessionsByServerId.modify(
            [&](QHash<QUuid, QList<TmuxSession>>& rosters) { rosters.insert(serverId, merged); });
    serverConnections().finishConnectionStateAttempt(attempt, ConnectionState::connected(serverId));
    serverConnections().noteConnectOutcome(serverId, std::nullopt);

    // If the command gives no result, the owners and labels from the last refresh stay. Text that
    // was read, even empty text, replaces both.
    if (const std::optional<QString> registry = co_await whileAlive(
            this, connection->runCommandOptional(QStringLiteral("refreshSessions#01"),
                                                 ownershipRegistryCommand, scope))) {
        SessionOwnership::OwnerMap owners = SessionOwnership::parse(*registry);
        // Without the pairings the owners come from the registry alone.
        const auto pairings = co_await whileAlive(
            this, noneOnFailure(service.listCrossAccountPairings(cancellation)));
        if (pairings && !pairings->isEmpty())
            owners = SessionOwnership::projectCrossAccountOwners(owners, *pairings);
        // Tested again after the pairings await, so a cancelled refresh writes neither owners nor
        // labels.
        cancellation.throwIfCancelled();
        sessionDirectory().sessionOwnersByServerId.modify(
            [&](QHash<QUuid, QHash<QString, QSet<QString>>>& map) {
                map.insert(serverId, owners);
            });
        sessionDirectory().sessionLabelsByServerId.modify(
            [&](QHash<QUuid, QHash<QString, QString>>& map) {
                map.insert(serverId, SessionOwnership::parseLabels(*registry));
            });
    }

    // The failed sockets go along with the list, since a session missing from it has not
    // necessarily ended if its socket could not be read.
    pruneStaleWorkspaceItems(serverId, merged, listing.failedSockets);
    workspaceList().backfillUnfiledSessions(serverId);
    backfillCachedTitles(serverId);
    co_await whileAlive(this, applySidecarTitles(serverId, service, cancellation));
    co_await whileAlive(this, refreshLastHumanTurns(serverId, service));

    // Drawn before the sampling starts, so the tails carry the rank of when they were asked for,
    // not of when they arrived.
    const quint64 epoch = statusSampling().issuePaneTailAuthorityEpoch();
    // A failed sample leaves the states as they were; the server already shows as connected.
    const auto tails =
        co_await whileAlive(this, noneOnFailure(service.sampleAllPaneTails(cancellation)));
    if (tails)
        co_await whileAlive(this, applyPaneTailsDetached(*tails, serverId, epoch));
}

void AppModel::failRefresh(const Server& server, const ConnectionStateAttempt& attempt,
                           const std::exception_ptr& error) {
    // A cancelled refresh closes its attempt without showing the server as failed, writing a log
    // line or noting an outcome.
    if (ServerConnections::isCancellation(error)) {
        serverConnections().cancelConnectionStateAttempt(attempt);
        return;
    }
    // The bytes are kept in a named variable so that the pointer from constData() stays valid
    // during the write.
    const QByteArray line = (QStringLiteral("PELICARTE_DIAG: refreshSessions failed: ") +
                             ServerConnections::rawMessageOf(error) + QStringLiteral(" | full=") +
                             ServerConnections::fullDescriptionOf(error) + QLatin1Char('\n'))
                                .toUtf8();
    std::fputs(line.constData(), stderr);
    serverConnections().rememberReportedHostKey(server.id, error);
    // The endpoint is added here, where the server is known, so the stored diagnostic tells which
    // host and port failed.
    const ConnectionDiagnostic diagnostic = ServerConnections::diagnosticOf(error).withEndpoint(
        server.hostname, static_cast<int>(server.port));
    serverConnections().finishConnectionStateAttempt(
        attempt, ConnectionState::failed(server.id, diagnostic));
    serverConnections().noteConnectOutcome(server.id, diagnostic.category);
}

// A session counts as active if a state is recorded for its name on this server. The socket is not
// part of that test, so one name on two sockets gives a single entry. The previous roster is read
// here, so this must run before the new one is published.
QList<TmuxSession> AppModel::mergeSessionList(const QUuid& serverId,
                                              const QList<TmuxSession>& fresh) const {
    QSet<QString> activeNames;
    for (auto it = statusSampling().sessionStates.get().cbegin();
         it != statusSampling().sessionStates.get().cend(); ++it)
        if (it.key().serverId == serverId)
            activeNames.insert(it.key().sessionName);
    return TmuxRosterMerge::preservingActive(
        fresh, sessionDirectory().sessionsByServerId.get().value(serverId), activeNames);
}

QCoro::Task<void> AppModel::refreshRemoteHostname(QUuid serverId, const TmuxService& service,
                                                  CancellationToken cancellation) {
    // A failed read leaves the name as it was.
    const auto hostname =
        co_await whileAlive(this, noneOnFailure(service.remoteHostname(cancellation)));
    // Two layers of optional: the outer one is empty when the read failed, the inner one when it
    // gave no name. Only a name present in both replaces the remembered one.
    if (hostname && *hostname)
        rememberRemoteHostname(**hostname, serverId);
}

} // namespace pelicarte
