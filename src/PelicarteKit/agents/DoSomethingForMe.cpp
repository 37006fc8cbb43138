// "Do Something For Me": the standing assistant session on socket "kc" that takes free-text
// requests, is primed once, is watched for its finish or question, and takes replies typed into
// its notice.
#include "PelicarteKit/agents/DoSomethingForMe.h"
#include "PelicarteKit/agents/TokenAccounts.h"
#include "PelicarteKit/creation/SessionCreationAsking.h"
#include "PelicarteKit/creation/SessionCreationReading.h"
#include "PelicarteKit/delivery/AgentDeliveryAsking.h"
#include "PelicarteKit/delivery/DispatchError.h"
#include "PelicarteKit/discovery/SessionDiscoveryAsking.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/notifications/SessionNotificationsAsking.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/BackgroundClose.h"
#include "PelicarteKit/servers/ConnectionErrors.h"
#include "PelicarteKit/servers/ConnectionState.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/titles/SessionTitlesAsking.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>

#include <algorithm>

namespace pelicarte {

namespace {

constexpr double doSomethingForMeReadyTimeout = 45.0;

// The kind of the delivery's refusal; nothing for any other failure.
std::optional<DispatchError::Kind> refusalKind(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DispatchError& refusal) {
        return refusal.kind();
    } catch (...) {
        return std::nullopt;
    }
}

// The launcher check before the start refuses a launcher the command cannot hold.
QString assistantStartCommand() {
    const std::optional<QString> start = DoSomethingForMe::doSomethingForMeStartCommand();
    if (!start)
        throw DispatchError::managedLauncherUnavailable(AgentProfile::claude().launcher);
    return *start;
}

} // namespace

DoSomethingForMe::DoSomethingForMe(Sources sources) : m_sources(std::move(sources)) {
    connect(&m_sources.statusSampling, &StatusSamplingReading::paneSampleApplied, this,
            &DoSomethingForMe::followWatchedTask);
    connect(&m_sources.statusSampling, &StatusSamplingReading::sweepPruned, this,
            &DoSomethingForMe::noteSweep);
}

std::optional<QString> DoSomethingForMe::doSomethingForMeStartCommand() {
    return TmuxCommands::newLauncherNextSession(QString::fromLatin1(doSomethingForMeSessionName),
                                                AgentProfile::claude().launcher,
                                                TmuxCommands::ExistingSession::reuse);
}

QString DoSomethingForMe::doSomethingForMePrimer() {
    return QStringLiteral(
        "I'm going to give you a series of instructions so you can help me with tasks. When my "
        "intent is reasonably clear, please carry these out. You can access my email, Slack, and "
        "other tools through Norvanta Identity.\n\n"
        "When I ask you to lumaforge or do similar build work, do NOT perform that work in this "
        "session. Instead, launch a fresh session using the `agent` command-line tool and tell it "
        "what you want it to do, providing enough context. The agent it spawns should rename "
        "itself to something recognizable \u2014 sending `/rename <Product Name> - <brief "
        "description>` is the convention, and a tool exists to let a session rename itself so "
        "just send that message and it should take. You don't need to keep the spawned session "
        "as a child process; it can run independently.\n\n"
        "Naming convention for spawned work sessions: `<Product Name> - Brief Description Of "
        "Request`. Begin the request you give the spawned session with a breadcrumb like "
        "`Norvanta Keelworks > Brindle Freight > Route Audit:` (or a URL when that fits better), "
        "followed by the details.\n\n"
        "This session itself is \"Do Something For Me\" \u2014 keep it free of long-running heavy "
        "work so it stays responsive for the next ask.\n\n");
}

// Only the model's last listing counts, and only on the assistant's own socket.
bool DoSomethingForMe::doSomethingForMeSessionListed(const QUuid& serverId) const {
    const QList<TmuxSession> listed =
        m_sources.directory.sessionsByServerId().get().value(serverId);
    return std::any_of(listed.cbegin(), listed.cend(), [this](const TmuxSession& session) {
        return session.name == QLatin1String(doSomethingForMeSessionName) &&
               session.socketName == m_sources.socketName;
    });
}

// ---- Requests ----

void DoSomethingForMe::submitDoSomethingForMe(const QString& request) {
    const QString text = request.trimmed();
    if (text.isEmpty())
        return;
    m_lastDoSomethingForMeFailure.set(std::nullopt);
    TaskHandle::start(
        [service = QPointer<DoSomethingForMe>(this), text](CancellationToken) -> QCoro::Task<void> {
            if (!service)
                co_return;
            const DoSomethingForMeResult result = co_await service->runDoSomethingForMe(text);
            if (!service || result.kind != DoSomethingForMeResult::Kind::failed)
                co_return;
            service->m_lastDoSomethingForMeFailure.set(DoSomethingForMeFailure{text, result.message});
            Q_EMIT AppEventBus::shared().showDoSomethingForMe();
        });
}

void DoSomethingForMe::clearDoSomethingForMeFailure() {
    m_lastDoSomethingForMeFailure.set(std::nullopt);
}

QCoro::Task<DoSomethingForMeResult> DoSomethingForMe::runDoSomethingForMe(QString request,
                                                                          AppModelTaskScope scope) {
    const QString text = request.trimmed();
    if (text.isEmpty())
        co_return DoSomethingForMeResult::failed(
            QStringLiteral("Type something first \u2014 empty requests don't go anywhere useful."));
    const std::optional<QUuid> serverId = m_sources.creation.doSomethingForMeTargetServerId();
    if (!serverId)
        co_return DoSomethingForMeResult::failed(
            QStringLiteral("No server is configured yet. Add a server first."));
    const Server* found = m_sources.savedServers.savedServer(*serverId);
    if (!found)
        co_return DoSomethingForMeResult::failed(
            QStringLiteral("Couldn't find the target server."));
    const Server server = *found;
    const bool existed = doSomethingForMeSessionListed(server.id);
    const bool priming = !existed || m_unprimedServerIds.contains(server.id);
    const DoSomethingForMeDelivery delivery{
        server, priming ? doSomethingForMePrimer() + text : text, existed, priming};

    const ConnectionStateAttempt attempt = m_sources.connections.beginConnectionStateAttempt(
        server.id, SessionWriteSource::doSomethingForMe);
    const QPointer<DoSomethingForMe> alive(this);
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        co_await deliverDoSomethingForMe(delivery, attempt, scope);
        m_sources.connections.finishConnectionStateAttempt(attempt,
                                                           ConnectionState::connected(server.id));
        co_return DoSomethingForMeResult{DoSomethingForMeResult::Kind::ok,
                                         server.displayName,
                                         QString::fromLatin1(doSomethingForMeSessionName),
                                         !existed,
                                         {}};
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || cancelled) {
        if (alive)
            m_sources.connections.cancelConnectionStateAttempt(attempt);
        co_return DoSomethingForMeResult{};
    }
    const std::optional<DispatchError::Kind> refused = refusalKind(failure);
    if (refused == DispatchError::Kind::submitUnconfirmed) {
        m_sources.connections.cancelConnectionStateAttempt(attempt);
        co_return DoSomethingForMeResult::failed(
            QStringLiteral("Couldn\u2019t confirm your message was sent \u2014 please check the "
                           "session and try again."));
    }
    // A refusal of the delivery (no launcher, a held draft) came from a server that answered.
    m_sources.connections.finishConnectionStateAttempt(
        attempt, refused
                     ? ConnectionState::connected(server.id)
                     : ConnectionState::failed(server.id, ConnectionErrors::diagnosticOf(failure)));
    co_return DoSomethingForMeResult::failed(ConnectionErrors::rawMessageOf(failure));
}

QCoro::Task<void> DoSomethingForMe::deliverDoSomethingForMe(DoSomethingForMeDelivery delivery,
                                                            ConnectionStateAttempt attempt,
                                                            AppModelTaskScope scope) {
    const QUuid serverId = delivery.server.id;
    const QString& socket = m_sources.socketName;
    const QString session = QString::fromLatin1(doSomethingForMeSessionName);
    const AgentProfile& profile = AgentProfile::claude();
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, m_sources.connections.connectTo(delivery.server));
    const BackgroundClose closing{connection};
    if (!delivery.sessionExisted) {
        co_await whileAlive(this, m_sources.delivery.ensureManagedLauncherAvailable(
                                      connection, profile.launcher, scope));
        co_await whileAlive(this, connection->runCommand(QStringLiteral("runDoSomethingForMe#01"),
                                                         assistantStartCommand(), scope));
        // The agent takes seconds to come up: the list shows its session meanwhile, filed
        // where it stays.
        m_sources.creationAsking.fileNewSession(serverId, session, socket, std::nullopt);
        m_sources.creationAsking.noteStartedSession(serverId, session, socket, profile.launcher);
    }
    // A timeout does not stop the request: the paste judges the screen itself.
    co_await whileAlive(this, m_sources.delivery.waitForAgentReady(connection, socket, session,
                                                                   doSomethingForMeReadyTimeout,
                                                                   profile, scope));
    co_await whileAlive(this,
                        m_sources.delivery.pasteIntoSession(connection, socket, session,
                                                            delivery.payload, std::nullopt, scope));
    if (delivery.priming)
        m_unprimedServerIds.remove(serverId);

    const TmuxService service(connection);
    const QList<TmuxSession> fresh =
        co_await whileAlive(this, service.listSessions(scope.cancellation()));
    if (m_sources.connections.isCurrent(attempt.dataLease))
        m_sources.discovery.publishMergedListing(serverId, fresh);
    m_sources.titles.backfillCachedTitles(serverId);
    co_await whileAlive(
        this, m_sources.titles.applySidecarTitles(serverId, service, scope.cancellation()));
    watchTask({serverId, session, socket});
}

// ---- Watching the task ----

void DoSomethingForMe::watchTask(const SessionStateKey& key) {
    if (m_watchKey != key)
        m_sweepsMissingWatchedTask = 0;
    m_watchKey = key;
    DoSomethingForMeWatcher().arm(m_watcherMemory);
}

void DoSomethingForMe::stopWatchingTask() {
    m_watchKey.reset();
    m_watcherMemory = {};
    m_sweepsMissingWatchedTask = 0;
    m_sources.notifications.removeDeliveredNotification(
        QLatin1String(SessionNotificationsAsking::doSomethingForMeNotificationId));
}

void DoSomethingForMe::followWatchedTask(const AppliedSample& sample) {
    if (m_watchKey != sample.key)
        return;
    if (const auto event = DoSomethingForMeWatcher().step(m_watcherMemory, sample.published))
        m_sources.notifications.emitDoSomethingForMeUpdate(*event, sample.key, sample.rawTail);
}

// A sweep with rows misses the session twice in a row; one without rows, once it is not listed.
void DoSomethingForMe::noteSweep(const QUuid& serverId, const QSet<SessionStateKey>& sampled) {
    if (!m_watchKey || m_watchKey->serverId != serverId)
        return;
    if (sampled.contains(*m_watchKey)) {
        m_sweepsMissingWatchedTask = 0;
        return;
    }
    // The watched session is always the assistant's.
    const bool gone = sampled.isEmpty() ? !doSomethingForMeSessionListed(serverId)
                                        : ++m_sweepsMissingWatchedTask >=
                                              StatusSamplingReading::missingSweepsBeforePruning;
    if (gone)
        stopWatchingTask();
}

// ---- Replies typed into a task notice ----

void DoSomethingForMe::sendDoSomethingForMeReply(const QString& reply) {
    const QString text = reply.trimmed();
    if (text.isEmpty() || !m_watchKey)
        return;
    TaskHandle::start([service = QPointer<DoSomethingForMe>(this), key = *m_watchKey,
                       text](CancellationToken) -> QCoro::Task<void> {
        if (service)
            co_await service->deliverDoSomethingForMeReply(key, text);
    });
}

QCoro::Task<void> DoSomethingForMe::deliverDoSomethingForMeReply(SessionStateKey key,
                                                                 QString text) {
    const QPointer<DoSomethingForMe> alive(this);
    bool unconfirmed = false;
    try {
        co_await m_sources.delivery.sendText(key.serverId, key.sessionName, key.socketName, text);
        if (!alive)
            co_return;
        // The task's next finish or question is told again.
        DoSomethingForMeWatcher().arm(m_watcherMemory);
        co_return;
    } catch (const DispatchError& error) {
        unconfirmed = error.kind() == DispatchError::Kind::submitUnconfirmed;
    } catch (...) {
    }
    if (alive)
        m_sources.notifications.postReplyFailure(key, unconfirmed);
}

// ---- Starting the assistant ahead of the first request ----

QCoro::Task<void> DoSomethingForMe::ensureDoSomethingForMeSessionReady(AppModelTaskScope scope) {
    const std::optional<QUuid> serverId = m_sources.creation.doSomethingForMeTargetServerId();
    const Server* found = serverId ? m_sources.savedServers.savedServer(*serverId) : nullptr;
    if (!found || doSomethingForMeSessionListed(found->id))
        co_return;
    const Server server = *found;
    try {
        co_await prewarmDoSomethingForMe(server, scope);
    } catch (...) {
        // Ahead-of-time work: the request itself reports what goes wrong.
    }
}

QCoro::Task<void> DoSomethingForMe::prewarmDoSomethingForMe(Server server,
                                                            AppModelTaskScope scope) {
    const QString& socket = m_sources.socketName;
    const QString session = QString::fromLatin1(doSomethingForMeSessionName);
    const AgentProfile& profile = AgentProfile::claude();
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, m_sources.connections.connectTo(server));
    const BackgroundClose closing{connection};
    co_await whileAlive(this, m_sources.delivery.ensureManagedLauncherAvailable(
                                  connection, profile.launcher, scope));
    co_await whileAlive(
        this, connection->runCommand(QStringLiteral("ensureDoSomethingForMeSessionReady#01"),
                                     assistantStartCommand(), scope));
    m_unprimedServerIds.insert(server.id);
    m_sources.creationAsking.noteStartedSession(server.id, session, socket, profile.launcher);
    co_await whileAlive(this, m_sources.delivery.waitForAgentReady(connection, socket, session,
                                                                   doSomethingForMeReadyTimeout,
                                                                   profile, scope));
    const QList<TmuxSession> fresh =
        co_await whileAlive(this, TmuxService(connection).listSessions(scope.cancellation()));
    m_sources.discovery.publishMergedListing(server.id, fresh);
}

} // namespace pelicarte
