// Refreshing each server's deputy directory over a connection of its own.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/EachServerAtOnce.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/tmux/DeputySessionFilter.h"
#include "PelicarteCore/tmux/TmuxService.h"

namespace pelicarte {

// Connects to one saved server and hands the work to the overload that takes a service. A failed
// connection drops the server's cards; a cancelled one leaves them as they were.
QCoro::Task<void> AppModel::refreshDeputyDirectory(QUuid serverId) {
    const Server* found = savedServer(serverId);
    if (!found)
        co_return;
    // The check first keeps a server without cards from modifying the published map for nothing.
    const auto dropCards = [this, serverId] {
        if (sessionDirectory().deputyDirectoryCardsByServerId.get().contains(serverId))
            sessionDirectory().deputyDirectoryCardsByServerId.modify(
                [&](auto& map) { map.remove(serverId); });
    };
    if (serverConnections().authRetryPausedServerIds.get().contains(serverId)) {
        dropCards();
        co_return;
    }
    // Copied because the pointer leads into the model's saved servers, which may change while the
    // connection is awaited.
    const Server server = *found;
    std::shared_ptr<SSHConnection> opened;
    try {
        opened = co_await whileAlive(this, serverConnections().connectTo(server));
    } catch (const CancellationError&) {
        // Cancelling says nothing about the server, so no outcome is noted.
        co_return;
    } catch (...) {
        serverConnections().noteConnectOutcome(
            serverId, ServerConnections::diagnosticOf(std::current_exception()).category);
        dropCards();
        co_return;
    }
    serverConnections().noteConnectOutcome(serverId, std::nullopt);
    // Declared before the service, so it is destroyed after it, on every way out of the coroutine.
    const BackgroundClose connection{opened};
    const TmuxService service(opened);
    try {
        co_await whileAlive(this, refreshDeputyDirectory(serverId, service));
    } catch (const CancellationError&) {
    }
}

// Only servers listing at least one deputy session are visited: with two deputies on A and none on
// B, A is visited once and B not at all. The ids are gathered before the first suspension, so the
// roster reference is not used across it.
QCoro::Task<void> AppModel::refreshAllDeputyDirectories() {
    QList<QUuid> ids;
    const auto& rosters = sessionDirectory().sessionsByServerId.get();
    for (auto roster = rosters.cbegin(); roster != rosters.cend(); ++roster)
        if (std::any_of(roster->cbegin(), roster->cend(), [](const TmuxSession& session) {
                return DeputySessionFilter::isDeputySession(session.socketName, session.name);
            }))
            ids.append(roster.key());
    co_await eachServerAtOnce(ids,
                              [this](QUuid serverId) { return refreshDeputyDirectory(serverId); });
}

} // namespace pelicarte
