// "Do Something For Me": the standing assistant session on socket "kc" that takes free-text
// requests, is primed once, is watched for its finish or question, and takes replies typed into
// its notice.
#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ConnectionState.h"
#include "PelicarteKit/model/DispatchError.h"
#include "PelicarteKit/model/DoSomethingForMe.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/tmux/AgentProfile.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>

namespace pelicarte {

namespace {

constexpr double doSomethingForMeReadyTimeout = 45.0;

bool isUnconfirmedSubmission(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DispatchError& failure) {
        return failure.kind() == DispatchError::Kind::submitUnconfirmed;
    } catch (...) {
        return false;
    }
}

// The launcher check before the start refuses a launcher the command cannot hold.
QString assistantStartCommand() {
    const std::optional<QString> start = AppModel::doSomethingForMeStartCommand();
    if (!start)
        throw DispatchError::managedLauncherUnavailable(AgentProfile::claude().launcher);
    return *start;
}

} // namespace

std::optional<QString> AppModel::doSomethingForMeStartCommand() {
    return TmuxCommands::newLauncherNextSession(QString::fromLatin1(doSomethingForMeSessionName),
                                                AgentProfile::claude().launcher,
                                                TmuxCommands::ExistingSession::reuse);
}

QString AppModel::doSomethingForMePrimer() {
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
bool AppModel::doSomethingForMeSessionListed(const QUuid& serverId) const {
    const QList<TmuxSession> listed = sessionDirectory().sessionsByServerId.get().value(serverId);
    return std::any_of(listed.cbegin(), listed.cend(), [](const TmuxSession& session) {
        return session.name == QLatin1String(doSomethingForMeSessionName) &&
               session.socketName == QLatin1String(doSomethingForMeSocketName);
    });
}

// ---- Requests ----

void AppModel::submitDoSomethingForMe(const QString& request) {
    const QString text = request.trimmed();
    if (text.isEmpty())
        return;
    doSomethingForMe().lastDoSomethingForMeFailure.set(std::nullopt);
    TaskHandle::start(
        [model = QPointer<AppModel>(this), text](CancellationToken) -> QCoro::Task<void> {
            if (!model)
                co_return;
            const DoSomethingForMeResult result = co_await model->runDoSomethingForMe(text);
            if (!model || result.kind != DoSomethingForMeResult::Kind::failed)
                co_return;
            model->doSomethingForMe().lastDoSomethingForMeFailure.set(
                DoSomethingForMeFailure{text, result.message});
            Q_EMIT AppEventBus::shared().showDoSomethingForMe();
        });
}

void AppModel::clearDoSomethingForMeFailure() {
    doSomethingForMe().lastDoSomethingForMeFailure.set(std::nullopt);
}

QCoro::Task<DoSomethingForMeResult> AppModel::runDoSomethingForMe(QString request,
                                                                  AppModelTaskScope scope) {
    const QString text = request.trimmed();
    if (text.isEmpty())
        co_return DoSomethingForMeResult::failed(
            QStringLiteral("Type something first \u2014 empty requests don't go anywhere useful."));
    const std::optional<QUuid> serverId = doSomethingForMeTargetServerId();
    if (!serverId)
        co_return DoSomethingForMeResult::failed(
            QStringLiteral("No server is configured yet. Add a server first."));
    const Server* found = savedServer(*serverId);
    if (!found)
        co_return DoSomethingForMeResult::failed(
            QStringLiteral("Couldn't find the target server."));
    const Server server = *found;
    const bool existed = doSomethingForMeSessionListed(server.id);
    const bool priming = !existed || doSomethingForMe().unprimedServerIds.contains(server.id);
    const DoSomethingForMeDelivery delivery{
        server, priming ? doSomethingForMePrimer() + text : text, existed, priming};

    const ConnectionStateAttempt attempt =
        beginConnectionStateAttempt(server.id, SessionWriteSource::doSomethingForMe);
    const QPointer<AppModel> alive(this);
    std::exception_ptr failure;
    try {
        co_await deliverDoSomethingForMe(delivery, attempt, scope);
        finishConnectionStateAttempt(attempt, ConnectionState::connected(server.id));
        co_return DoSomethingForMeResult{DoSomethingForMeResult::Kind::ok,
                                         server.displayName,
                                         QString::fromLatin1(doSomethingForMeSessionName),
                                         !existed,
                                         {}};
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || isCancellation(failure)) {
        if (alive)
            cancelConnectionStateAttempt(attempt);
        co_return DoSomethingForMeResult{};
    }
    if (isUnconfirmedSubmission(failure)) {
        cancelConnectionStateAttempt(attempt);
        co_return DoSomethingForMeResult::failed(
            QStringLiteral("Couldn\u2019t confirm your message was sent \u2014 please check the "
                           "session and try again."));
    }
    finishConnectionStateAttempt(attempt,
                                 ConnectionState::failed(server.id, diagnosticOf(failure)));
    co_return DoSomethingForMeResult::failed(rawMessageOf(failure));
}

QCoro::Task<void> AppModel::deliverDoSomethingForMe(DoSomethingForMeDelivery delivery,
                                                    ConnectionStateAttempt attempt,
                                                    AppModelTaskScope scope) {
    const QUuid serverId = delivery.server.id;
    const QString socket = QString::fromLatin1(doSomethingForMeSocketName);
    const QString session = QString::fromLatin1(doSomethingForMeSessionName);
    const AgentProfile& profile = AgentProfile::claude();
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, connectTo(delivery.server));
    const BackgroundClose closing{connection};
    if (!delivery.sessionExisted) {
        co_await whileAlive(this,
                            ensureManagedLauncherAvailable(connection, profile.launcher, scope));
        co_await whileAlive(this, connection->runCommand(QStringLiteral("runDoSomethingForMe#01"),
                                                         assistantStartCommand(), scope));
    }
    // A timeout does not stop the request: the paste judges the screen itself.
    co_await whileAlive(this, waitForAgentReady(connection, socket, session,
                                                doSomethingForMeReadyTimeout, profile, scope));
    co_await whileAlive(
        this, pasteIntoSession(connection, socket, session, delivery.payload, std::nullopt, scope));
    if (delivery.priming)
        doSomethingForMe().unprimedServerIds.remove(serverId);

    const TmuxService service(connection);
    const QList<TmuxSession> fresh =
        co_await whileAlive(this, service.listSessions(scope.cancellation()));
    if (isCurrent(attempt.dataLease)) {
        const QList<TmuxSession> merged = mergeSessionList(serverId, fresh);
        sessionDirectory().sessionsByServerId.modify(
            [&](QHash<QUuid, QList<TmuxSession>>& map) { map.insert(serverId, merged); });
    }
    if (!delivery.sessionExisted)
        fileNewSession(serverId, session, socket, std::nullopt);
    backfillCachedTitles(serverId);
    co_await whileAlive(this, applySidecarTitles(serverId, service, scope.cancellation()));
    doSomethingForMeWatchKey = SessionStateKey{serverId, session, socket};
    DoSomethingForMeWatcher().arm(doSomethingForMeWatcherMemory);
}

// ---- Replies typed into a task notice ----

void AppModel::sendDoSomethingForMeReply(const QString& reply) {
    const QString text = reply.trimmed();
    if (text.isEmpty() || !doSomethingForMeWatchKey)
        return;
    TaskHandle::start([model = QPointer<AppModel>(this), key = *doSomethingForMeWatchKey,
                       text](CancellationToken) -> QCoro::Task<void> {
        if (model)
            co_await model->deliverDoSomethingForMeReply(key, text);
    });
}

QCoro::Task<void> AppModel::deliverDoSomethingForMeReply(SessionStateKey key, QString text) {
    const QPointer<AppModel> alive(this);
    bool unconfirmed = false;
    try {
        co_await sendText(key.serverId, key.sessionName, key.socketName, text);
        // The task's next finish or question is told again.
        DoSomethingForMeWatcher().arm(doSomethingForMeWatcherMemory);
        co_return;
    } catch (const DispatchError& error) {
        unconfirmed = error.kind() == DispatchError::Kind::submitUnconfirmed;
    } catch (...) {
    }
    if (alive)
        postReplyFailure(key, unconfirmed);
}

// ---- Starting the assistant ahead of the first request ----

QCoro::Task<void> AppModel::ensureDoSomethingForMeSessionReady(AppModelTaskScope scope) {
    const std::optional<QUuid> serverId = doSomethingForMeTargetServerId();
    const Server* found = serverId ? savedServer(*serverId) : nullptr;
    if (!found || doSomethingForMeSessionListed(found->id))
        co_return;
    const Server server = *found;
    try {
        co_await prewarmDoSomethingForMe(server, scope);
    } catch (...) {
        // Ahead-of-time work: the request itself reports what goes wrong.
    }
}

QCoro::Task<void> AppModel::prewarmDoSomethingForMe(Server server, AppModelTaskScope scope) {
    const QString socket = QString::fromLatin1(doSomethingForMeSocketName);
    const QString session = QString::fromLatin1(doSomethingForMeSessionName);
    const AgentProfile& profile = AgentProfile::claude();
    const std::shared_ptr<SSHConnection> connection = co_await whileAlive(this, connectTo(server));
    const BackgroundClose closing{connection};
    co_await whileAlive(this, ensureManagedLauncherAvailable(connection, profile.launcher, scope));
    co_await whileAlive(
        this, connection->runCommand(QStringLiteral("ensureDoSomethingForMeSessionReady#01"),
                                     assistantStartCommand(), scope));
    doSomethingForMe().unprimedServerIds.insert(server.id);
    co_await whileAlive(this, waitForAgentReady(connection, socket, session,
                                                doSomethingForMeReadyTimeout, profile, scope));
    const QList<TmuxSession> fresh =
        co_await whileAlive(this, TmuxService(connection).listSessions(scope.cancellation()));
    const QList<TmuxSession> merged = mergeSessionList(server.id, fresh);
    sessionDirectory().sessionsByServerId.modify(
        [&](QHash<QUuid, QList<TmuxSession>>& map) { map.insert(server.id, merged); });
}

} // namespace pelicarte
