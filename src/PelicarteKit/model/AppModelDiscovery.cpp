// Session discovery per server: the listing, its merge and publication, the owner registry and
// what hangs on the roster; trusting a changed host key.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ConnectionState.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WhileAlive.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/concurrency/CrossThreadResult.h"
#include "PelicarteCore/concurrency/NoneOnFailure.h"
#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/presentation/SessionOwnership.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/TmuxRosterMerge.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <cstdio>

namespace pelicarte {

namespace {

const QString hostKeyCategory = QStringLiteral("hostkey");
const QString ownershipRegistryCommand =
    QStringLiteral("cat /srv/agents/pelicarte/ownership.jsonl 2>/dev/null || true");

// The error's full text description.
QString fullDescriptionOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return textFormOf(failure);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

// ---- Connections of the model's operations ----

QCoro::Task<std::shared_ptr<SSHConnection>> AppModel::connectTo(const Server& server,
                                                                CancellationToken cancellation) {
    cancellation.throwIfCancelled();
    auto outcome = std::make_shared<CrossThreadResult<std::shared_ptr<SSHConnection>>>();
    cancellation.onCancel([weak = std::weak_ptr(outcome)] {
        if (const auto pending = weak.lock())
            pending->deliverError(std::make_exception_ptr(CancellationError()));
    });
    // Runs detached: a connect stalled in its handshake ends only at its own time-out.
    deliverConnection(outcome, backgroundConnectionFactory(), server);
    co_return co_await outcome->value();
}

QCoro::Task<void> AppModel::deliverConnection(
    std::shared_ptr<CrossThreadResult<std::shared_ptr<SSHConnection>>> outcome,
    std::shared_ptr<SSHConnectionFactoryProviding> factory, Server server) {
    std::shared_ptr<SSHConnection> connection;
    try {
        auto connecting = factory->connect(std::move(server));
        connection = co_await std::move(connecting);
    } catch (...) {
        outcome->deliverError(std::current_exception());
        co_return;
    }
    if (!outcome->deliverValue(connection))
        const BackgroundClose late{std::move(connection)};
}

bool AppModel::isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString AppModel::rawMessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SSHError& failure) {
        return failure.rawMessage();
    } catch (...) {
        return fullDescriptionOf(error);
    }
}

ConnectionDiagnostic AppModel::diagnosticOf(const std::exception_ptr& error) {
    return ConnectionDiagnostics::translate(rawMessageOf(error));
}

// A changed host key is pinned only as the mismatch reported it, never as whatever key the
// reconnect meets.
void AppModel::rememberReportedHostKey(const QUuid& serverId, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SSHError& failure) {
        if (failure.kind() == SSHError::Kind::hostKeyMismatch &&
            !failure.actualFingerprint().isEmpty())
            m_reportedHostKeys.insert(serverId, failure.actualFingerprint());
    } catch (...) {
    }
}

// ---- Refreshing one server ----

QCoro::Task<void> AppModel::refreshSessions(QUuid serverId, AppModelTaskScope scope) {
    const Server* found = savedServer(serverId);
    if (!found)
        co_return;
    const Server server = *found;
    const ConnectionStateAttempt attempt =
        beginConnectionStateAttempt(serverId, SessionWriteSource::refresh);
    const QPointer<AppModel> alive(this);
    std::exception_ptr failure;
    try {
        co_await refreshSessionsOn(server, attempt, std::move(scope));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && alive)
        failRefresh(server, attempt, failure);
}

QCoro::Task<void> AppModel::refreshSessionsOn(const Server& server,
                                              const ConnectionStateAttempt& attempt,
                                              AppModelTaskScope scope) {
    const QUuid serverId = server.id;
    const CancellationToken& cancellation = scope.cancellation();
    const std::shared_ptr<SSHConnection> connection = co_await whileAlive(this, connectTo(server));
    const BackgroundClose closing{connection};
    const TmuxService service(connection);
    co_await whileAlive(this,
                        sessionTitles().refreshRemoteHostname(serverId, service, cancellation));
    cancellation.throwIfCancelled();
    const TmuxService::SessionListing listing =
        co_await whileAlive(this, service.listSessionsWithFailures(cancellation));
    const QList<TmuxSession> merged = mergeSessionList(serverId, listing.sessions);
    if (isCurrent(attempt.dataLease))
        sessionDirectory().sessionsByServerId.modify(
            [&](QHash<QUuid, QList<TmuxSession>>& rosters) { rosters.insert(serverId, merged); });
    finishConnectionStateAttempt(attempt, ConnectionState::connected(serverId));
    noteConnectOutcome(serverId, std::nullopt);

    if (const std::optional<QString> registry = co_await whileAlive(
            this, connection->runCommandOptional(QStringLiteral("refreshSessions#01"),
                                                 ownershipRegistryCommand, scope))) {
        SessionOwnership::OwnerMap owners = SessionOwnership::parse(*registry);
        // Without the pairings the owners come from the registry alone.
        const auto pairings = co_await whileAlive(
            this, noneOnFailure(service.listCrossAccountPairings(cancellation)));
        if (pairings && !pairings->isEmpty())
            owners = SessionOwnership::projectCrossAccountOwners(owners, *pairings);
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

    pruneStaleWorkspaceItems(serverId, merged, listing.failedSockets);
    workspaceList().backfillUnfiledSessions(serverId);
    sessionTitles().backfillCachedTitles(serverId);
    co_await whileAlive(this, sessionTitles().applySidecarTitles(serverId, service, cancellation));
    co_await whileAlive(this, refreshLastHumanTurns(serverId, service));

    const quint64 epoch = statusSampling().issuePaneTailAuthorityEpoch();
    // A failed sample leaves the states as they were; the server already shows as connected.
    const auto tails =
        co_await whileAlive(this, noneOnFailure(service.sampleAllPaneTails(cancellation)));
    if (tails)
        co_await whileAlive(this, applyPaneTailsDetached(*tails, serverId, epoch));
}

void AppModel::failRefresh(const Server& server, const ConnectionStateAttempt& attempt,
                           const std::exception_ptr& error) {
    if (isCancellation(error)) {
        cancelConnectionStateAttempt(attempt);
        return;
    }
    const QByteArray line =
        (QStringLiteral("PELICARTE_DIAG: refreshSessions failed: ") + rawMessageOf(error) +
         QStringLiteral(" | full=") + fullDescriptionOf(error) + QLatin1Char('\n'))
            .toUtf8();
    std::fputs(line.constData(), stderr);
    rememberReportedHostKey(server.id, error);
    const ConnectionDiagnostic diagnostic =
        diagnosticOf(error).withEndpoint(server.hostname, static_cast<int>(server.port));
    finishConnectionStateAttempt(attempt, ConnectionState::failed(server.id, diagnostic));
    noteConnectOutcome(server.id, diagnostic.category);
}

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

// ---- Trusting a changed host key ----

QCoro::Task<void> AppModel::trustNewHostIdentityAndReconnect(QUuid serverId) {
    const Server* found = savedServer(serverId);
    if (!found)
        co_return;
    const Server server = *found;
    const int port = static_cast<int>(server.port);
    const QString endpoint = KnownHostsStoring::endpointKey(server.hostname, port);
    const std::optional<QString> reported = m_reportedHostKeys.contains(serverId)
                                                ? std::optional(m_reportedHostKeys.value(serverId))
                                                : std::nullopt;
    if (!reported) {
        log().error(hostKeyCategory, QStringLiteral("No changed host key was reported for ") +
                                         endpoint + QStringLiteral("; nothing to trust."));
        co_return;
    }
    if (!revokeTrustedHostIdentity(server.hostname, port))
        co_return;
    try {
        m_dependencies.knownHosts->trust(server.hostname, port, *reported);
    } catch (const std::exception& error) {
        log().error(hostKeyCategory, QStringLiteral("Couldn't pin the new fingerprint for ") +
                                         endpoint + QStringLiteral(": ") +
                                         QString::fromUtf8(error.what()));
        co_return;
    }
    m_reportedHostKeys.remove(serverId);
    co_await whileAlive(this, refreshSessions(serverId));
}

} // namespace pelicarte
