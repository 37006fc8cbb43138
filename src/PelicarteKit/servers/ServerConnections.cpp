/*
 * Opens leased connections to saved servers and keeps, per server, what its connection attempts
 * show, how many logins in a row were rejected and which changed host key was reported. An attempt
 * begins with a claim in the presentation registry and ends by finish or cancel; the registry
 * decides by its lease whether the result may be published. A published result goes to the
 * per-server map, then to the change notes, then to the single latest state. Connect outcomes feed
 * a breaker that pauses automatic retries. Trusting a changed host key needs an earlier call that
 * remembered the mismatch.
 */
#include "PelicarteKit/servers/ServerConnections.h"

#include "PelicarteKit/events/PublishedChanges.h"
#include "PelicarteKit/servers/BackgroundClose.h"
#include "PelicarteKit/servers/ConnectionErrors.h"
#include "PelicarteKit/servers/SavedServersReading.h"

#include "PelicarteCore/concurrency/CrossThreadResult.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/AppDistribution.h"
#include "PelicarteCore/persistence/KnownHostsStoring.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/ssh/SharedSSHConnections.h"

#include <algorithm>

namespace pelicarte {

namespace {

const QString authBreakerCategory = QStringLiteral("auth-breaker");
const QString hostKeyCategory = QStringLiteral("hostkey");

// The connect of connectTo, to whichever of it and the cancellation comes first.
QCoro::Task<void>
deliverConnection(std::shared_ptr<CrossThreadResult<std::shared_ptr<SSHConnection>>> outcome,
                  std::shared_ptr<SSHConnectionFactoryProviding> factory, Server server) {
    // Declared outside the try, so that the catch covers just the connect and the lease is still
    // at hand afterwards.
    std::shared_ptr<SSHConnection> connection;
    try {
        auto connecting = factory->connect(std::move(server));
        connection = co_await std::move(connecting);
    } catch (...) {
        // Nobody awaits this coroutine, so an error that escaped here would be lost and connectTo
        // would go on waiting for an outcome.
        outcome->deliverError(std::current_exception());
        co_return;
    }
    // False means that the cancellation answered first. The caller has then left with
    // CancellationError, and this is the one place that still holds the lease and can have it
    // closed.
    if (!outcome->deliverValue(connection))
        const BackgroundClose late{std::move(connection)};
}

} // namespace

// Keeps a reference to the saved servers, which must therefore outlive this object.
ServerConnections::ServerConnections(const SavedServersReading& savedServers,
                                     Environment environment)
    : m_environment(std::move(environment)), m_savedServers(savedServers),
      m_sharedConnections(std::make_shared<SharedSSHConnections>(
          [provide = m_environment.backgroundConnectionFactory,
           secretStore = m_environment.secretStore, knownHosts = m_environment.knownHosts] {
              // Works on captured shared pointers and not on this, because
              // backgroundConnectionFactory() hands out the shared connections and a holder may
              // keep them longer than this object lives.
              return provide->makeFactory(secretStore, knownHosts);
          },
          m_environment.connectionQuietSpell)) {
    // After a wake or a network change a kept link may be dead without a sign: the next
    // operations log in anew.
    m_connectivityRecoveryTick.subscribe(this,
                                         [this](qint64) { m_sharedConnections->forgetAll(); });
    // The signal comes once the server has left the list, so forgetServer can work with the id
    // alone and must not expect to look the server up.
    connect(&savedServers, &SavedServersReading::serverDeleted, this,
            &ServerConnections::forgetServer);
}

ServerConnections::~ServerConnections() = default;

// The pointer is used without a check: the environment must bring a log that outlives this object.
DiagnosticLog& ServerConnections::log() const {
    return *m_environment.log;
}

// Drops the shared connection, the count of rejected logins and the pause. For a server that was
// not paused, the last step changes and announces nothing.
void ServerConnections::forgetServer(const QUuid& serverId) {
    m_sharedConnections->forget(serverId);
    m_consecutiveAuthFailuresByServer.remove(serverId);
    setRetriesPaused(serverId, false);
}

void ServerConnections::raiseConnectivityRecovery() {
    // The value itself means nothing, only that it changed. The sum is done unsigned because
    // overflow of a signed integer is undefined. The subscription made in the constructor then
    // retires the kept connections.
    m_connectivityRecoveryTick.set(
        static_cast<qint64>(static_cast<quint64>(m_connectivityRecoveryTick.get()) + 1));
}

// ---- The connection of one operation ----

QCoro::Task<std::shared_ptr<SSHConnection>>
ServerConnections::connectTo(const Server& server, CancellationToken cancellation) {
    // Thrown inside a coroutine, so a token that is already cancelled shows up when the caller
    // awaits the task, and no connect is started.
    cancellation.throwIfCancelled();
    auto outcome = std::make_shared<CrossThreadResult<std::shared_ptr<SSHConnection>>>();
    // Holds the outcome weakly, so a long-lived token doesn't keep the results of finished
    // operations alive; cancelling after the end then finds nothing to do.
    cancellation.onCancel([weak = std::weak_ptr(outcome)] {
        if (const auto pending = weak.lock())
            pending->deliverError(std::make_exception_ptr(CancellationError()));
    });
    // Runs detached: a connect stalled in its handshake ends only at its own time-out.
    deliverConnection(outcome, backgroundConnectionFactory(), server);
    // Ends with whichever was delivered first: the lease, the connect's error or the cancellation.
    co_return co_await outcome->value();
}

std::shared_ptr<SSHConnectionFactoryProviding>
ServerConnections::backgroundConnectionFactory() const {
    // The same object on each call, and the one connectTo uses, so panes and operations share its
    // connections.
    return m_sharedConnections;
}

// Builds a new factory on each call, with the same secret store and known hosts as the shared
// connections but also with the device key file.
std::shared_ptr<SSHConnectionFactory> ServerConnections::makeConnectionFactory() const {
    SSHConnectionFactory::Dependencies connections;
    connections.deviceKeyFile = m_environment.deviceKeyFile;
    return std::make_shared<SSHConnectionFactory>(m_environment.secretStore,
                                                  m_environment.knownHosts,
                                                  AppDistribution::isAppStoreBuild(), connections);
}

// ---- Connection attempts ----

void ServerConnections::bindServerLifetime(const QUuid& serverId) {
    // Runs before the registry is asked for a claim or a projection, so that it knows the server's
    // current lifetime token. For an id that isn't saved, the registry is left as it was.
    if (const Server* server = m_savedServers.savedServer(serverId))
        m_presentationRegistry.ensureLifetime(serverId, server->lifetimeToken);
}

// Returns two leases: the first is needed to publish the attempt's result, the second tells
// through isCurrent whether its data may still be written. The map gets its entry before the
// connection state changes, so whoever reacts to the state finds the map up to date.
ConnectionStateAttempt ServerConnections::beginConnectionStateAttempt(const QUuid& serverId,
                                                                      SessionWriteSource source) {
    bindServerLifetime(serverId);
    const PresentationClaim claim = m_presentationRegistry.claimPresentation(serverId, source);
    m_serverPresentation.modify([&](QHash<QUuid, ServerPresentationProjection>& map) {
        map.insert(serverId, claim.projection);
    });
    m_serverChanges.note(serverId, ServerFacet::presentation);
    m_connectionState.set(ConnectionState::connecting(serverId));
    return {claim.lease, m_presentationRegistry.claimDataLease(serverId, source)};
}

bool ServerConnections::finishConnectionStateAttempt(const ConnectionStateAttempt& attempt,
                                                     const ConnectionState& state) {
    // Empty when the lease no longer holds the presentation. With attempts A and then B begun for
    // one server, finishing A gives false and leaves on show what B published.
    const auto projection =
        m_presentationRegistry.publishPresentation(attempt.lease, state.phase());
    if (!projection)
        return false;
    publishPresentation(*projection);
    return true;
}

bool ServerConnections::cancelConnectionStateAttempt(const ConnectionStateAttempt& attempt) {
    const auto projection = m_presentationRegistry.cancelPresentation(attempt.lease);
    if (!projection)
        return false;
    publishPresentation(*projection);
    return true;
}

// The common end of finish and cancel, with the map written first as in
// beginConnectionStateAttempt. The tick goes up with each connected projection published here,
// even if the server already showed as connected, so that a repeated connect can be noticed.
void ServerConnections::publishPresentation(const ServerPresentationProjection& projection) {
    m_serverPresentation.modify([&](QHash<QUuid, ServerPresentationProjection>& map) {
        map.insert(projection.serverId, projection);
    });
    m_serverChanges.note(projection.serverId, ServerFacet::presentation);
    m_connectionState.set(ConnectionState::shownBy(projection));
    if (projection.isConnected())
        m_presentationConnectedTick.set(m_presentationConnectedTick.get() + 1);
}

// Not const, because asking may first bind the server's lifetime in the registry.
ServerPresentationProjection ServerConnections::presentationProjection(const QUuid& serverId) {
    bindServerLifetime(serverId);
    return m_presentationRegistry.presentationProjection(serverId);
}

bool ServerConnections::isCurrent(const SessionWriteLease& dataLease) const {
    return m_presentationRegistry.isCurrent(dataLease);
}

// ---- Auth-failure breaker ----

QString ServerConnections::serverName(const QUuid& serverId) const {
    // Falls back to the id's text, so a log line about a server that is no longer saved still
    // tells which one it was.
    if (const Server* server = m_savedServers.savedServer(serverId))
        return server->displayName;
    return json::uuidText(serverId);
}

// A null failure means that the connection opened and becomes an empty category; otherwise the
// error's diagnostic gives the category.
void ServerConnections::noteConnectResult(const QUuid& serverId,
                                          const std::exception_ptr& failure) {
    noteConnectOutcome(serverId,
                       failure ? std::optional(ConnectionErrors::diagnosticOf(failure).category)
                               : std::nullopt);
}

bool ServerConnections::automaticRetriesPaused(const QUuid& serverId) const {
    return m_authRetryPausedServerIds.get().contains(serverId);
}

// Does nothing when the state is already the wanted one, so receivers of serverChanges hear of
// real changes alone.
void ServerConnections::setRetriesPaused(const QUuid& serverId, bool paused) {
    if (automaticRetriesPaused(serverId) == paused)
        return;
    setMembership(m_authRetryPausedServerIds, serverId, paused);
    m_serverChanges.note(serverId, ServerFacet::retriesPaused);
}

void ServerConnections::noteConnectOutcome(
    const QUuid& serverId, std::optional<ConnectionFailureCategory> failureCategory) {
    const int count = m_authFailureBreakerPolicy.consecutiveAuthFailures(
        failureCategory, m_consecutiveAuthFailuresByServer.value(serverId, 0));
    m_consecutiveAuthFailuresByServer.insert(serverId, count);
    // An empty optional differs from any category, so a successful connect comes this way too, as
    // does a failure of another kind, such as a network error: both lift a pause.
    if (failureCategory != ConnectionFailureCategory::authenticationFailed) {
        if (!automaticRetriesPaused(serverId))
            return;
        setRetriesPaused(serverId, false);
        log().info(authBreakerCategory,
                   QStringLiteral("Connect outcome for ") + serverName(serverId) +
                       QStringLiteral(" no longer looks like a rejected login — automatic "
                                      "retries resume."));
        return;
    }
    // With the limit of 3, the third rejection in a row pauses and warns once. A fourth finds the
    // server paused and returns, which keeps the log from repeating the warning.
    if (!m_authFailureBreakerPolicy.shouldPause(count) || automaticRetriesPaused(serverId))
        return;
    setRetriesPaused(serverId, true);
    log().warning(authBreakerCategory,
                  serverName(serverId) + QStringLiteral(" rejected our login ") +
                      QString::number(count) +
                      QStringLiteral(" times in a row — pausing automatic reconnects so the "
                                     "server's intrusion protection doesn't ban this device. "
                                     "Fix the key/password, then use Try Again."));
}

// The count must go to zero along with the pause. If it stayed at 3, the next rejection would
// pause the server again at once; from zero it takes three new ones.
void ServerConnections::resumeAutomaticRetries(const QUuid& serverId) {
    m_consecutiveAuthFailuresByServer.insert(serverId, 0);
    setRetriesPaused(serverId, false);
    log().info(authBreakerCategory, QStringLiteral("User asked to retry ") + serverName(serverId) +
                                        QStringLiteral(" — automatic retries resumed."));
}

// ---- Pinned host keys ----

bool ServerConnections::revokeTrustedHostIdentity(const QString& host, int port) {
    // Serves the log texts; the store itself is given host and port.
    const QString endpoint = KnownHostsStoring::endpointKey(host, port);
    try {
        m_environment.knownHosts->revoke(host, port);
    } catch (const std::exception& error) {
        // A store that throws a standard exception is reported as false, which
        // trustNewHostIdentity takes as the sign to stop before pinning.
        log().error(hostKeyCategory, QStringLiteral("Couldn't revoke the pinned fingerprint for ") +
                                         endpoint + QStringLiteral(": ") +
                                         QString::fromUtf8(error.what()));
        return false;
    }
    log().info(hostKeyCategory, QStringLiteral("User chose to trust the new identity for ") +
                                    endpoint +
                                    QStringLiteral(" — old fingerprint revoked; reconnecting."));
    return true;
}

// Never whatever key the reconnect meets.
void ServerConnections::rememberReportedHostKey(const QUuid& serverId,
                                                const std::exception_ptr& error) {
    // Rethrowing is the way to learn the type behind an exception_ptr. The pointer must not be
    // null here, unlike in noteConnectResult. Errors other than SSHError are dropped quietly.
    try {
        std::rethrow_exception(error);
    } catch (const SSHError& failure) {
        // A mismatch without a fingerprint leaves an earlier reported key in place; one with a
        // fingerprint replaces it.
        if (failure.kind() == SSHError::Kind::hostKeyMismatch &&
            !failure.actualFingerprint().isEmpty())
            m_reportedHostKeys.insert(serverId, failure.actualFingerprint());
    } catch (...) {
    }
}

bool ServerConnections::trustNewHostIdentity(const QUuid& serverId) {
    const Server* found = m_savedServers.savedServer(serverId);
    if (!found)
        return false;
    // A copy, so that nothing below depends on the returned pointer staying valid.
    const Server server = *found;
    const int port = static_cast<int>(server.port);
    const QString endpoint = KnownHostsStoring::endpointKey(server.hostname, port);
    const std::optional<QString> reported = m_reportedHostKeys.contains(serverId)
                                                ? std::optional(m_reportedHostKeys.value(serverId))
                                                : std::nullopt;
    // Checked before the revoke, so that the old pin is not given up when there is no key to put
    // in its place.
    if (!reported) {
        log().error(hostKeyCategory, QStringLiteral("No changed host key was reported for ") +
                                         endpoint + QStringLiteral("; nothing to trust."));
        return false;
    }
    if (!revokeTrustedHostIdentity(server.hostname, port))
        return false;
    try {
        m_environment.knownHosts->trust(server.hostname, port, *reported);
    } catch (const std::exception& error) {
        log().error(hostKeyCategory, QStringLiteral("Couldn't pin the new fingerprint for ") +
                                         endpoint + QStringLiteral(": ") +
                                         QString::fromUtf8(error.what()));
        return false;
    }
    // Reached only once the key is pinned; after a failed revoke or pin it stays remembered for
    // another call. After success a second call returns false until a new mismatch is remembered.
    m_reportedHostKeys.remove(serverId);
    return true;
}

} // namespace pelicarte
