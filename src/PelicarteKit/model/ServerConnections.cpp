/*
 * Keeps the state of the servers' connections: the shared links that operations run over, the
 * connection state shown per server, the pause after repeated rejected logins, the saved and
 * hidden servers, and the change of a pinned host key. An attempt begins with
 * beginConnectionStateAttempt and ends with finish or cancel, which publish only if the
 * presentation registry still accepts the attempt's lease. Connect results go through
 * noteConnectOutcome, which pauses or resumes automatic retries. Changes to the server list are
 * made in SavedServers first and then written by saveServers.
 */
#include "PelicarteKit/model/ServerConnections.h"

#include "PelicarteKit/model/BackgroundClose.h"
#include "PelicarteKit/model/DefaultsStore.h"
#include "PelicarteKit/model/SavedServers.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/StorageNotices.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/concurrency/CrossThreadResult.h"
#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/AppDistribution.h"
#include "PelicarteCore/persistence/KnownHostsStoring.h"
#include "PelicarteCore/persistence/SecretStoring.h"
#include "PelicarteCore/persistence/ServerStoring.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/ssh/SharedSSHConnections.h"

#include <algorithm>

namespace pelicarte {

namespace {

const QString authBreakerCategory = QStringLiteral("auth-breaker");
const QString hostKeyCategory = QStringLiteral("hostkey");
const QString serversSource = QStringLiteral("servers");
const QString hiddenServersKey = QStringLiteral("pelicarte.hiddenServerIds");

// The connect of connectTo, to whichever of it and the cancellation comes first.
QCoro::Task<void>
deliverConnection(std::shared_ptr<CrossThreadResult<std::shared_ptr<SSHConnection>>> outcome,
                  std::shared_ptr<SSHConnectionFactoryProviding> factory, Server server) {
    std::shared_ptr<SSHConnection> connection;
    try {
        auto connecting = factory->connect(std::move(server));
        connection = co_await std::move(connecting);
    } catch (...) {
        // Nobody awaits this task, so an exception would be lost if it left the coroutine; it
        // travels through outcome to the waiting connectTo instead.
        outcome->deliverError(std::current_exception());
        co_return;
    }
    // False means that the outcome was already settled, as by a cancellation, and that nobody will
    // take this connection. deliverValue gets a copy of the pointer, so it is still here to be
    // handed to BackgroundClose.
    if (!outcome->deliverValue(connection))
        const BackgroundClose late{std::move(connection)};
}

} // namespace

// m_sharedConnections is built from m_sources, so m_sources has to be declared before it in the
// class: members are initialized in the order of their declaration, not of this list.
ServerConnections::ServerConnections(Sources sources, FollowUps followUps)
    : m_sources(std::move(sources)), m_followUps(std::move(followUps)),
      m_sharedConnections(std::make_shared<SharedSSHConnections>(
          m_sources.backgroundConnectionFactory, m_sources.connectionQuietSpell)) {
    // After a wake or a network change a kept link may be dead without a sign: the next
    // operations log in anew.
    connectivityRecoveryTick.subscribe(this, [this](qint64) { m_sharedConnections->forgetAll(); });
}

ServerConnections::~ServerConnections() = default;

DiagnosticLog& ServerConnections::log() const {
    return m_sources.log();
}

// ---- The connection of one operation ----

QCoro::Task<std::shared_ptr<SSHConnection>>
ServerConnections::connectTo(const Server& server, CancellationToken cancellation) {
    // A token that is already cancelled ends here, before any connect is started.
    cancellation.throwIfCancelled();
    auto outcome = std::make_shared<CrossThreadResult<std::shared_ptr<SSHConnection>>>();
    // The callback holds the outcome weakly, so a long-lived token does not keep a finished result
    // and its connection alive. Once the outcome is gone, a late cancellation does nothing.
    cancellation.onCancel([weak = std::weak_ptr(outcome)] {
        if (const auto pending = weak.lock())
            pending->deliverError(std::make_exception_ptr(CancellationError()));
    });
    // Runs detached: a connect stalled in its handshake ends only at its own time-out.
    deliverConnection(outcome, backgroundConnectionFactory(), server);
    // Resumes with the connection, the connect's own error or CancellationError, whichever was
    // delivered first. The detached task has its own copy of the server, so it does not depend on
    // the caller's reference.
    co_return co_await outcome->value();
}

std::shared_ptr<SSHConnectionFactoryProviding>
ServerConnections::backgroundConnectionFactory() const {
    // The same object on every call, so that operations share its links and forgetAll and forget
    // reach them.
    return m_sharedConnections;
}

std::shared_ptr<SSHConnectionFactory> ServerConnections::makeConnectionFactory() const {
    // Builds a new factory on each call, apart from the shared connections above.
    SSHConnectionFactory::Dependencies connections;
    connections.deviceKeyFile = m_sources.deviceKeyFile;
    return std::make_shared<SSHConnectionFactory>(m_sources.secretStore, m_sources.knownHosts,
                                                  AppDistribution::isAppStoreBuild(), connections);
}

// Tells by the exception's type, which can only be seen by rethrowing it. The pointer must not be
// null, since std::rethrow_exception is undefined for null; this holds for the helpers below too.
bool ServerConnections::isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString ServerConnections::rawMessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SSHError& failure) {
        // An SSHError carries its own raw message; other errors get their general text form.
        return failure.rawMessage();
    } catch (...) {
        return fullDescriptionOf(error);
    }
}

QString ServerConnections::fullDescriptionOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return textFormOf(failure);
    } catch (...) {
        // Reached for a thrown object that does not derive from std::exception and so has no text
        // to ask for.
        return QStringLiteral("unknown error");
    }
}

ConnectionDiagnostic ServerConnections::diagnosticOf(const std::exception_ptr& error) {
    // Classifies by the raw message, so the wording that rawMessageOf returns decides the category
    // that the auth breaker later sees.
    return ConnectionDiagnostics::translate(rawMessageOf(error));
}

// ---- Connection attempts ----

void ServerConnections::bindServerLifetime(const QUuid& serverId) {
    // Ties the registry's entry to the saved server's lifetimeToken before a claim or a projection
    // is asked for. For an id that is not saved the registry is left as it is.
    if (const Server* server = m_sources.savedServers->savedServer(serverId))
        m_presentationRegistry.ensureLifetime(serverId, server->lifetimeToken);
}

// Starts an attempt and returns its two leases: one for the shown state, which finish or cancel
// must hand back, and one for data, which isCurrent checks. The server's lifetime has to be bound
// before either is claimed.
ConnectionStateAttempt ServerConnections::beginConnectionStateAttempt(const QUuid& serverId,
                                                                      SessionWriteSource source) {
    bindServerLifetime(serverId);
    const PresentationClaim claim = m_presentationRegistry.claimPresentation(serverId, source);
    serverPresentation.modify([&](QHash<QUuid, ServerPresentationProjection>& map) {
        map.insert(serverId, claim.projection);
    });
    connectionState.set(ConnectionState::connecting(serverId));
    return {claim.lease, m_presentationRegistry.claimDataLease(serverId, source)};
}

bool ServerConnections::finishConnectionStateAttempt(const ConnectionStateAttempt& attempt,
                                                     const ConnectionState& state) {
    // The registry decides whether this attempt may still set the shown state. Without a
    // projection nothing is published, and false tells the caller that its result was not shown.
    const auto projection =
        m_presentationRegistry.publishPresentation(attempt.lease, state.phase());
    if (!projection)
        return false;
    publishPresentation(*projection);
    return true;
}

bool ServerConnections::cancelConnectionStateAttempt(const ConnectionStateAttempt& attempt) {
    // Goes through the same lease check as finishing, so a cancelled attempt that no longer counts
    // does not change what is shown.
    const auto projection = m_presentationRegistry.cancelPresentation(attempt.lease);
    if (!projection)
        return false;
    publishPresentation(*projection);
    return true;
}

void ServerConnections::publishPresentation(const ServerPresentationProjection& projection) {
    serverPresentation.modify([&](QHash<QUuid, ServerPresentationProjection>& map) {
        map.insert(projection.serverId, projection);
    });
    // serverPresentation keeps an entry per server, whereas connectionState is a single value for
    // all of them and shows the projection published last.
    connectionState.set(ConnectionState::shownBy(projection));
    if (projection.isConnected())
        presentationConnectedTick.set(presentationConnectedTick.get() + 1);
}

ServerPresentationProjection ServerConnections::presentationProjection(const QUuid& serverId) {
    // Binding may change the registry, which is why this getter is not const.
    bindServerLifetime(serverId);
    return m_presentationRegistry.presentationProjection(serverId);
}

bool ServerConnections::isCurrent(const SessionWriteLease& dataLease) const {
    return m_presentationRegistry.isCurrent(dataLease);
}

// ---- Auth-failure breaker ----

QString ServerConnections::serverName(const QUuid& serverId) const {
    if (const Server* server = m_sources.savedServers->savedServer(serverId))
        return server->displayName;
    // Falls back to the id's text, so that log lines can still name a server that is no longer
    // saved.
    return json::uuidText(serverId);
}

void ServerConnections::noteConnectResult(const QUuid& serverId,
                                          const std::exception_ptr& failure) {
    // A null failure means that the connect succeeded and becomes nullopt; the check also keeps
    // diagnosticOf from getting a null pointer.
    noteConnectOutcome(serverId,
                       failure ? std::optional(diagnosticOf(failure).category) : std::nullopt);
}

bool ServerConnections::automaticRetriesPaused(const QUuid& serverId) const {
    return authRetryPausedServerIds.get().contains(serverId);
}

void ServerConnections::noteConnectOutcome(
    const QUuid& serverId, std::optional<ConnectionFailureCategory> failureCategory) {
    // The policy works out the new count from this outcome and the previous count, which is 0 for
    // a server not seen before.
    const int count = m_authFailureBreakerPolicy.consecutiveAuthFailures(
        failureCategory, m_consecutiveAuthFailuresByServer.value(serverId, 0));
    m_consecutiveAuthFailuresByServer.insert(serverId, count);
    // Success arrives as nullopt, which also differs from authenticationFailed. So a successful
    // connect and a failure of another kind both lift the pause.
    if (failureCategory != ConnectionFailureCategory::authenticationFailed) {
        if (!automaticRetriesPaused(serverId))
            return;
        authRetryPausedServerIds.modify([&](QSet<QUuid>& ids) { ids.remove(serverId); });
        log().info(authBreakerCategory,
                   QStringLiteral("Connect outcome for ") + serverName(serverId) +
                       QStringLiteral(" no longer looks like a rejected login — automatic "
                                      "retries resume."));
        return;
    }
    // A server that is already paused returns here too, so further rejected logins raise the count
    // without repeating the warning.
    if (!m_authFailureBreakerPolicy.shouldPause(count) || automaticRetriesPaused(serverId))
        return;
    authRetryPausedServerIds.modify([&](QSet<QUuid>& ids) { ids.insert(serverId); });
    log().warning(authBreakerCategory,
                  serverName(serverId) + QStringLiteral(" rejected our login ") +
                      QString::number(count) +
                      QStringLiteral(" times in a row — pausing automatic reconnects so the "
                                     "server's intrusion protection doesn't ban this device. "
                                     "Fix the key/password, then use Try Again."));
}

// Takes the id by value because a coroutine can outlive the caller's variable.
QCoro::Task<void> ServerConnections::resumeAutomaticRetries(QUuid serverId) {
    // The count is reset together with the pause. If it stayed, the next rejected login would
    // continue the old run instead of starting a new one.
    m_consecutiveAuthFailuresByServer.insert(serverId, 0);
    authRetryPausedServerIds.modify([&](QSet<QUuid>& ids) { ids.remove(serverId); });
    log().info(authBreakerCategory, QStringLiteral("User asked to retry ") + serverName(serverId) +
                                        QStringLiteral(" — automatic retries resumed."));
    co_await m_followUps.refreshSessions(serverId);
}

// ---- Saved servers ----

void ServerConnections::addServer(Server server) {
    Published<QList<Server>>& servers = m_sources.savedServers->servers;
    servers.modify([&](QList<Server>& list) { list.append(std::move(server)); });
    // Checked after the append, so a size of 1 means that this is the first server; it becomes the
    // default.
    if (servers.get().size() == 1)
        servers.modify([](QList<Server>& list) { list.first().isDefault = true; });
    saveServers();
}

void ServerConnections::updateServer(const Server& server) {
    Published<QList<Server>>& servers = m_sources.savedServers->servers;
    const QList<Server>& list = servers.get();
    const auto found = std::find_if(list.cbegin(), list.cend(),
                                    [&](const Server& saved) { return saved.id == server.id; });
    // An unknown id changes nothing and saves nothing.
    if (found == list.cend())
        return;
    // The position stays meaningful inside modify, whereas writing to a shared Qt list can detach
    // it and leave the iterator pointing into the old data.
    const qsizetype index = found - list.cbegin();
    servers.modify([&](QList<Server>& changed) { changed[index] = server; });
    saveServers();
}

// Removes the server and then what is kept under its id: sessions, deputy cards, the shared link,
// stored secrets and the breaker's state. The id is used after the list has changed, so the caller
// must not pass a reference to the id inside a saved Server.
void ServerConnections::deleteServer(const QUuid& serverId) {
    m_sources.savedServers->servers.modify([&](QList<Server>& list) {
        list.removeIf([&](const Server& server) { return server.id == serverId; });
    });
    SessionDirectory& directory = *m_sources.directory;
    directory.sessionsByServerId.modify([&](auto& map) { map.remove(serverId); });
    directory.deputyDirectoryCardsByServerId.modify([&](auto& map) { map.remove(serverId); });
    m_followUps.forgetServer(serverId);
    m_sharedConnections->forget(serverId);
    for (const QString& account : expectedSecretStoreAccounts(serverId)) {
        // Caught per account, so that a failure on the key does not keep the password from being
        // removed.
        try {
            m_sources.secretStore->remove(account);
        } catch (const std::exception&) {
            // A missing or locked item does not stop the deletion.
        }
    }
    m_consecutiveAuthFailuresByServer.remove(serverId);
    authRetryPausedServerIds.modify([&](QSet<QUuid>& ids) { ids.remove(serverId); });
    saveServers();
}

void ServerConnections::makeDefault(const QUuid& serverId) {
    QList<Server> list = m_sources.savedServers->servers.get();
    // Sets the flag on every server, so at most the one with this id ends up as the default. The
    // list is changed as a copy and published once.
    for (Server& server : list)
        server.isDefault = server.id == serverId;
    m_sources.savedServers->servers.set(list);
    saveServers();
}

void ServerConnections::saveServers() {
    StorageNotices& notices = *m_sources.storageNotices;
    try {
        m_sources.serverStore->saveAll(m_sources.savedServers->servers.get());
    } catch (const std::exception& error) {
        // The change stays in memory when the write fails; the notice tells the user that it may
        // not survive a restart.
        notices.reportSaveFailure(
            serversSource, QStringLiteral("Couldn't save your server list: ") +
                               QString::fromUtf8(error.what()) +
                               QStringLiteral(". Recent changes may be lost when the app quits."));
        return;
    }
    notices.noteSaveSucceeded(serversSource);
    // After a successful save of a non-empty list the store holds readable servers again, so the
    // notice that they could not be read is dropped. Saving an empty list leaves that notice in
    // place.
    const auto& notice = notices.serverLoadNotice.get();
    if (notice && notice->kind() == ServerLoadNotice::Kind::couldNotRead &&
        !m_sources.savedServers->servers.get().isEmpty())
        notices.serverLoadNotice.set(std::nullopt);
}

QStringList ServerConnections::expectedSecretStoreAccounts(const QUuid& serverId) {
    // The names must match the ones under which the secrets are stored, or deleteServer would
    // leave them behind. A server may lack either of the two.
    const QString id = json::uuidText(serverId);
    return {id + QStringLiteral(".key"), id + QStringLiteral(".password")};
}

// ---- Hidden servers ----

void ServerConnections::setServerHidden(const QUuid& serverId, bool hidden) {
    if (hidden == isServerHidden(serverId))
        return;
    Published<QSet<QUuid>>& hiddenIds = m_sources.savedServers->hiddenServerIds;
    hiddenIds.modify([&](QSet<QUuid>& ids) {
        if (hidden)
            ids.insert(serverId);
        else
            ids.remove(serverId);
    });
    QStringList texts;
    // The whole set is rewritten; its order carries no meaning, as a QSet has none.
    for (const QUuid& id : hiddenIds.get())
        texts.append(json::uuidText(id));
    m_sources.standardDefaults().set(hiddenServersKey, texts);
}

bool ServerConnections::isServerHidden(const QUuid& serverId) const {
    return m_sources.savedServers->hiddenServerIds.get().contains(serverId);
}

void ServerConnections::restoreHiddenServers() {
    QSet<QUuid> hidden;
    for (const QString& text :
         m_sources.standardDefaults().stringArray(hiddenServersKey).value_or(QStringList()))
        if (const QUuid id = QUuid::fromString(text); !id.isNull())
            hidden.insert(id);
    m_sources.savedServers->hiddenServerIds.setQuietly(hidden);
}

// ---- Pinned host keys ----

bool ServerConnections::revokeTrustedHostIdentity(const QString& host, int port) {
    // endpoint serves the log lines here; the revocation itself takes host and port.
    const QString endpoint = KnownHostsStoring::endpointKey(host, port);
    try {
        m_sources.knownHosts->revoke(host, port);
    } catch (const std::exception& error) {
        log().error(hostKeyCategory, QStringLiteral("Couldn't revoke the pinned fingerprint for ") +
                                         endpoint + QStringLiteral(": ") +
                                         QString::fromUtf8(error.what()));
        // Tells the caller to stop, so that no new fingerprint is pinned after a failed
        // revocation.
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
    try {
        std::rethrow_exception(error);
    } catch (const SSHError& failure) {
        // Other errors, and a mismatch without a fingerprint, leave an earlier report untouched. A
        // newer mismatch replaces it, so the last reported key is the one that can be trusted
        // later.
        if (failure.kind() == SSHError::Kind::hostKeyMismatch &&
            !failure.actualFingerprint().isEmpty())
            m_reportedHostKeys.insert(serverId, failure.actualFingerprint());
    } catch (...) {
    }
}

QCoro::Task<void> ServerConnections::trustNewHostIdentityAndReconnect(QUuid serverId) {
    const Server* found = m_sources.savedServers->savedServer(serverId);
    if (!found)
        co_return;
    // Copied because the pointer leads into the published list, which may change while this method
    // works.
    const Server server = *found;
    const int port = static_cast<int>(server.port);
    const QString endpoint = KnownHostsStoring::endpointKey(server.hostname, port);
    const std::optional<QString> reported = m_reportedHostKeys.contains(serverId)
                                                ? std::optional(m_reportedHostKeys.value(serverId))
                                                : std::nullopt;
    // Without a recorded mismatch there is no fingerprint that the user could have agreed to, so
    // the existing pin stays.
    if (!reported) {
        log().error(hostKeyCategory, QStringLiteral("No changed host key was reported for ") +
                                         endpoint + QStringLiteral("; nothing to trust."));
        co_return;
    }
    if (!revokeTrustedHostIdentity(server.hostname, port))
        co_return;
    try {
        // Pins the fingerprint from the recorded mismatch, after the old pin has been revoked.
        m_sources.knownHosts->trust(server.hostname, port, *reported);
    } catch (const std::exception& error) {
        log().error(hostKeyCategory, QStringLiteral("Couldn't pin the new fingerprint for ") +
                                         endpoint + QStringLiteral(": ") +
                                         QString::fromUtf8(error.what()));
        co_return;
    }
    // Used up only once pinning has succeeded; after a failure above the report is still there for
    // another try.
    m_reportedHostKeys.remove(serverId);
    co_await whileAlive(this, m_followUps.refreshSessions(serverId));
}

// ---- What the model knows of a session's connection ----

SessionConnectionInfo ServerConnections::connectionInfo(const QUuid& serverId,
                                                        const QString& sessionName,
                                                        const std::optional<QString>& socketName,
                                                        const QString& displayName) const {
    // For a server that is not saved, the user name, server name, host and port keep their initial
    // values, while the session's own details are still filled in.
    SessionConnectionInfo info;
    info.displayName = displayName;
    info.sessionName = sessionName;
    info.sessionId = m_sources.sessionId(serverId, sessionName, socketName);
    if (const Server* server = m_sources.savedServers->savedServer(serverId)) {
        info.username = server->username;
        info.serverDisplayName = server->displayName;
        info.hostname = server->hostname;
        info.port = static_cast<int>(server->port);
    }
    // The socket is part of the key, so sessions of the same name on two sockets of one server
    // keep separate directories.
    const SessionStateKey key{serverId, sessionName, socketName};
    const QHash<SessionStateKey, QString>& dirs =
        m_sources.statusSampling().sessionWorkingDirs.get();
    // A session without a sampled directory leaves workingDirectory at its initial value.
    if (dirs.contains(key))
        info.workingDirectory = dirs.value(key);
    return info;
}

} // namespace pelicarte
