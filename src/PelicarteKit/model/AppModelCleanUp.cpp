// Closing the sessions of a workspace that never showed more than an empty shell.
#include "PelicarteKit/model/AgentDelivery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/WhileAlive.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/status/ActivityLines.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>

namespace pelicarte {

namespace AppModelCleanUp {

// The whole history: a trace of an agent anywhere in it keeps the session.
constexpr int historyLines = 50000;
constexpr quint64 exitPause = 700'000'000;
constexpr int runLimit = 60;

struct Run {
    // The workspace's items as the run found them, by server, each server's in filing order.
    QList<std::pair<QUuid, QList<WorkspaceItem>>> groups;
    int handled = 0;
    QList<QUuid> touchedServers;
};

std::optional<Server> savedServer(const AppModel& model, const QUuid& serverId) {
    for (const Server& server : model.sessionDirectory().servers.get())
        if (server.id == serverId)
            return server;
    return std::nullopt;
}

// The pane's whole history as text, or none when the capture failed; a cancellation is thrown.
QCoro::Task<std::optional<QString>> capture(const TmuxService& service, WorkspaceItem item,
                                            CancellationToken cancellation) {
    try {
        co_return co_await service.captureScrollbackPlain(item.tmuxSessionName, item.socketName,
                                                          historyLines, cancellation);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
    }
    co_return std::nullopt;
}

// A question that fails counts as the session having gone.
QCoro::Task<bool> stillThere(const TmuxService& service, WorkspaceItem item,
                             CancellationToken cancellation) {
    try {
        co_return co_await service.sessionExists(item.tmuxSessionName, item.socketName,
                                                 cancellation);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
    }
    co_return false;
}

QCoro::Task<void> exitThenPause(AppModel& model, std::shared_ptr<SSHConnection> connection,
                                WorkspaceItem item, AppModelTaskScope scope) {
    co_await whileAlive(&model, model.agentDelivery().sendExitKeys(connection, item.tmuxSessionName,
                                                                   item.socketName, scope));
    co_await whileAlive(&model, model.commandPollingSleep(exitPause, scope.cancellation()));
}

// One contentless session: exit, and a second exit when it is still there and still empty.
QCoro::Task<void> closeShell(AppModel& model, std::shared_ptr<SSHConnection> connection,
                             WorkspaceItem item, AppModelTaskScope scope) {
    const CancellationToken& cancellation = scope.cancellation();
    const TmuxService service(connection);
    co_await exitThenPause(model, connection, item, scope);
    if (!co_await whileAlive(&model, stillThere(service, item, cancellation)))
        co_return;
    cancellation.throwIfCancelled();
    const std::optional<QString> again =
        co_await whileAlive(&model, capture(service, item, cancellation));
    if (!again || !SessionStatus::isContentlessShell(*again))
        co_return;
    cancellation.throwIfCancelled();
    co_await exitThenPause(model, connection, item, scope);
}

// One server's items on its open connection; false when the run's limit ended the run.
QCoro::Task<bool> cleanUpItems(AppModel& model, std::shared_ptr<SSHConnection> connection,
                               QUuid serverId, const QList<WorkspaceItem>& items, Run& run,
                               AppModelTaskScope scope) {
    const CancellationToken& cancellation = scope.cancellation();
    const TmuxService service(connection);
    for (const WorkspaceItem& item : items) {
        cancellation.throwIfCancelled();
        if (run.handled >= runLimit)
            co_return false;
        const std::optional<QString> text =
            co_await whileAlive(&model, capture(service, item, cancellation));
        if (!text || !SessionStatus::isContentlessShell(*text))
            continue;
        cancellation.throwIfCancelled();
        if (!run.touchedServers.contains(serverId))
            run.touchedServers.append(serverId);
        co_await closeShell(model, connection, item, scope);
        ++run.handled;
    }
    co_return true;
}

// Visits the servers one connection at a time; throws CancellationError when cancelled.
QCoro::Task<void> visitServers(AppModel& model, Run& run, AppModelTaskScope scope) {
    for (const auto& group : run.groups) {
        const QUuid serverId = group.first;
        scope.cancellation().throwIfCancelled();
        const std::optional<Server> server = savedServer(model, serverId);
        if (!server)
            continue;
        const std::shared_ptr<SSHConnectionFactoryProviding> factory =
            model.serverConnections().backgroundConnectionFactory();
        std::shared_ptr<SSHConnection> connection;
        try {
            connection = co_await whileAlive(&model, factory->connect(*server));
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
        }
        if (!connection)
            continue;
        std::exception_ptr failure;
        bool withinLimit = true;
        try {
            scope.cancellation().throwIfCancelled();
            withinLimit =
                co_await cleanUpItems(model, connection, serverId, group.second, run, scope);
        } catch (...) {
            failure = std::current_exception();
        }
        co_await whileAlive(&model, connection->close());
        if (failure)
            std::rethrow_exception(failure);
        if (!withinLimit)
            co_return;
    }
}

} // namespace AppModelCleanUp

QCoro::Task<void> AppModel::cleanUpContentlessSessions(QUuid workspaceId, AppModelTaskScope scope) {
    Published<QSet<QUuid>>& running = workspaceList().bulkCleaningWorkspaceIds;
    if (running.get().contains(workspaceId))
        co_return;
    const qsizetype index = workspaceList().workspaceIndex(workspaceId);
    if (index < 0)
        co_return;
    AppModelCleanUp::Run run;
    run.groups = WorkspaceList::itemsByServer(workspaceList().workspaces.get().at(index).items);
    running.modify([&](QSet<QUuid>& ids) { ids.insert(workspaceId); });
    const QPointer<AppModel> alive(this);
    try {
        co_await AppModelCleanUp::visitServers(*this, run, scope);
        // The refresh is what takes the closed sessions off the lists and the workspace.
        for (const QUuid& serverId : run.touchedServers)
            co_await whileAlive(this, refreshSessions(serverId, scope));
    } catch (...) {
        // Cancelled (or the model went): the servers catch up at their next refresh.
    }
    if (alive)
        running.modify([&](QSet<QUuid>& ids) { ids.remove(workspaceId); });
}

} // namespace pelicarte
