#include "PelicarteKit/screens/mainwindow/NewSessionTrigger.h"

#include "PelicarteKit/creation/SessionCreationAsking.h"
#include "PelicarteKit/creation/SessionCreationReading.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"

#include "PelicarteCore/presentation/NewSessionTarget.h"

#include <QPointer>

namespace pelicarte::NewSessionTrigger {

std::optional<QUuid> chooseServer(const SessionCreationReading& creation,
                                  const SavedServersReading& savedServers,
                                  const WindowFocus& focus) {
    NewSessionTarget::Candidates candidates{focus.serverId().get(),
                                            creation.newSessionRecentServerId(),
                                            creation.newSessionDefaultServerId(),
                                            {}};
    for (const Server& server : savedServers.servers().get())
        candidates.configuredServerIds.append(server.id);
    return NewSessionTarget::resolveServer(candidates);
}

void run(const SessionCreationReading& creation, SessionCreationAsking& creationAsking,
         const SavedServersReading& savedServers, WindowEventBus& bus, const WindowFocus& focus) {
    const std::optional<QUuid> serverId = chooseServer(creation, savedServers, focus);
    if (!serverId)
        return;
    TaskHandle::start([creation = &creationAsking, bus = QPointer<WindowEventBus>(&bus),
                       serverId = *serverId](CancellationToken) -> QCoro::Task<void> {
        // Named: GCC 12 destroys a braced temporary of a co_await expression twice.
        SessionCreationAsking::NewSessionRequest request;
        const std::optional<QString> name =
            co_await creation->createSession(serverId, std::move(request));
        // The window may have closed while the session started.
        if (name && bus)
            Q_EMIT bus->openSession(
                SessionNavigationTarget{serverId, *name, std::nullopt, std::nullopt});
    });
}

} // namespace pelicarte::NewSessionTrigger
