// Connection attempts, the auth-failure breaker, saved servers and pinned host keys.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ConnectionLoops.h"
#include "PelicarteKit/model/SessionDirectory.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/AppDistribution.h"

#include <algorithm>

namespace pelicarte {

namespace {

const QString authBreakerCategory = QStringLiteral("auth-breaker");
const QString hostKeyCategory = QStringLiteral("hostkey");

} // namespace

DiagnosticLog& AppModel::log() const {
    return *m_dependencies.diagnosticLog;
}

// ---- Connection attempts ----

void AppModel::bindServerLifetime(const QUuid& serverId) {
    for (const Server& server : sessionDirectory().servers.get())
        if (server.id == serverId) {
            m_presentationRegistry.ensureLifetime(serverId, server.lifetimeToken);
            return;
        }
}

ConnectionStateAttempt AppModel::beginConnectionStateAttempt(const QUuid& serverId,
                                                             SessionWriteSource source) {
    bindServerLifetime(serverId);
    const PresentationClaim claim = m_presentationRegistry.claimPresentation(serverId, source);
    connectionLoops().serverPresentation.modify(
        [&](QHash<QUuid, ServerPresentationProjection>& map) {
            map.insert(serverId, claim.projection);
        });
    connectionLoops().connectionState.set(ConnectionState::connecting(serverId));
    return {claim.lease, m_presentationRegistry.claimDataLease(serverId, source)};
}

bool AppModel::finishConnectionStateAttempt(const ConnectionStateAttempt& attempt,
                                            const ConnectionState& state) {
    const auto projection =
        m_presentationRegistry.publishPresentation(attempt.lease, state.phase());
    if (!projection)
        return false;
    publishPresentation(*projection);
    return true;
}

bool AppModel::cancelConnectionStateAttempt(const ConnectionStateAttempt& attempt) {
    const auto projection = m_presentationRegistry.cancelPresentation(attempt.lease);
    if (!projection)
        return false;
    publishPresentation(*projection);
    return true;
}

void AppModel::publishPresentation(const ServerPresentationProjection& projection) {
    connectionLoops().serverPresentation.modify(
        [&](QHash<QUuid, ServerPresentationProjection>& map) {
            map.insert(projection.serverId, projection);
        });
    connectionLoops().connectionState.set(ConnectionState::shownBy(projection));
    if (projection.isConnected())
        connectionLoops().presentationConnectedTick.set(
            connectionLoops().presentationConnectedTick.get() + 1);
}

ServerPresentationProjection AppModel::presentationProjection(const QUuid& serverId) {
    bindServerLifetime(serverId);
    return m_presentationRegistry.presentationProjection(serverId);
}

bool AppModel::isCurrent(const SessionWriteLease& dataLease) const {
    return m_presentationRegistry.isCurrent(dataLease);
}

// ---- Auth-failure breaker ----

QString AppModel::serverName(const QUuid& serverId) const {
    for (const Server& server : sessionDirectory().servers.get())
        if (server.id == serverId)
            return server.displayName;
    return json::uuidText(serverId);
}

bool AppModel::automaticRetriesPaused(const QUuid& serverId) const {
    return connectionLoops().authRetryPausedServerIds.get().contains(serverId);
}

void AppModel::noteConnectOutcome(const QUuid& serverId,
                                  std::optional<ConnectionFailureCategory> failureCategory) {
    const int count = m_authFailureBreakerPolicy.consecutiveAuthFailures(
        failureCategory, m_consecutiveAuthFailuresByServer.value(serverId, 0));
    m_consecutiveAuthFailuresByServer.insert(serverId, count);
    if (failureCategory != ConnectionFailureCategory::authenticationFailed) {
        if (!automaticRetriesPaused(serverId))
            return;
        connectionLoops().authRetryPausedServerIds.modify(
            [&](QSet<QUuid>& ids) { ids.remove(serverId); });
        log().info(authBreakerCategory,
                   QStringLiteral("Connect outcome for ") + serverName(serverId) +
                       QStringLiteral(" no longer looks like a rejected login — automatic "
                                      "retries resume."));
        return;
    }
    if (!m_authFailureBreakerPolicy.shouldPause(count) || automaticRetriesPaused(serverId))
        return;
    connectionLoops().authRetryPausedServerIds.modify(
        [&](QSet<QUuid>& ids) { ids.insert(serverId); });
    log().warning(authBreakerCategory,
                  serverName(serverId) + QStringLiteral(" rejected our login ") +
                      QString::number(count) +
                      QStringLiteral(" times in a row — pausing automatic reconnects so the "
                                     "server's intrusion protection doesn't ban this device. "
                                     "Fix the key/password, then use Try Again."));
}

QCoro::Task<void> AppModel::resumeAutomaticRetries(QUuid serverId) {
    m_consecutiveAuthFailuresByServer.insert(serverId, 0);
    connectionLoops().authRetryPausedServerIds.modify(
        [&](QSet<QUuid>& ids) { ids.remove(serverId); });
    log().info(authBreakerCategory, QStringLiteral("User asked to retry ") + serverName(serverId) +
                                        QStringLiteral(" — automatic retries resumed."));
    co_await refreshSessions(serverId);
}

// ---- Saved servers and pinned host keys ----

void AppModel::addServer(Server server) {
    sessionDirectory().servers.modify([&](QList<Server>& list) { list.append(std::move(server)); });
    if (sessionDirectory().servers.get().size() == 1)
        sessionDirectory().servers.modify(
            [](QList<Server>& list) { list.first().isDefault = true; });
    saveServers();
}

void AppModel::updateServer(const Server& server) {
    const QList<Server>& list = sessionDirectory().servers.get();
    const auto found = std::find_if(list.cbegin(), list.cend(),
                                    [&](const Server& saved) { return saved.id == server.id; });
    if (found == list.cend())
        return;
    const qsizetype index = found - list.cbegin();
    sessionDirectory().servers.modify([&](QList<Server>& changed) { changed[index] = server; });
    saveServers();
}

bool AppModel::revokeTrustedHostIdentity(const QString& host, int port) {
    const QString endpoint = KnownHostsStoring::endpointKey(host, port);
    try {
        m_dependencies.knownHosts->revoke(host, port);
    } catch (const std::exception& error) {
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

std::shared_ptr<SSHConnectionFactory> AppModel::makeConnectionFactory() const {
    SSHConnectionFactory::Dependencies connections;
    connections.deviceKeyFile = m_dependencies.deviceKeyFileStore;
    return std::make_shared<SSHConnectionFactory>(m_dependencies.keychain,
                                                  m_dependencies.knownHosts,
                                                  AppDistribution::isAppStoreBuild(), connections);
}

} // namespace pelicarte
