/*
 * Starts a new session without asking the user anything. A server is resolved first from the
 * window's focus, the stored choices and the configured list; then a task creates the session
 * there and, on success, asks the window's bus to open it. The creation is asynchronous, so run()
 * returns before the session exists.
 */
#include "PelicarteKit/mainwindow/NewSessionTrigger.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionCreation.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/shell/WindowEventBus.h"
#include "PelicarteKit/shell/WindowFocus.h"

#include "PelicarteCore/presentation/NewSessionTarget.h"

#include <QPointer>

namespace pelicarte::NewSessionTrigger {

// Only gathers the candidates: the focused server, the recent one, the default one and the ids of
// the configured servers. NewSessionTarget::resolveServer makes the choice, and may find none.
std::optional<QUuid> chooseServer(const AppModel& model, const WindowFocus& focus) {
    NewSessionTarget::Candidates candidates{focus.serverId.get(),
                                            model.sessionCreation().newSessionRecentServerId(),
                                            model.sessionCreation().newSessionDefaultServerId(),
                                            {}};
    for (const Server& server : model.sessionDirectory().servers.get())
        candidates.configuredServerIds.append(server.id);
    return NewSessionTarget::resolveServer(candidates);
}

void run(AppModel& model, WindowEventBus& bus, const WindowFocus& focus) {
    const std::optional<QUuid> serverId = chooseServer(model, focus);
    // With no server to choose, the trigger does nothing and reports nothing.
    if (!serverId)
        return;
    // The task can outlive the caller's references, so it holds QPointers, which turn null when
    // the objects are destroyed, and its own copy of the server id.
    TaskHandle::start([model = QPointer<AppModel>(&model), bus = QPointer<WindowEventBus>(&bus),
                       serverId = *serverId](CancellationToken) -> QCoro::Task<void> {
        if (!model)
            co_return;
        // Named: GCC 12 destroys a braced temporary of a co_await expression twice.
        SessionCreation::NewSessionRequest request;
        // An empty result means that no session name came back, and then nothing is opened. The
        // model is not touched after this await, so only the bus is checked again.
        const std::optional<QString> name =
            co_await model->sessionCreation().createSession(serverId, std::move(request));
        // The window may have closed while the session started.
        if (name && bus)
            Q_EMIT bus->openSession(
                SessionNavigationTarget{serverId, *name, std::nullopt, std::nullopt});
    });
}

} // namespace pelicarte::NewSessionTrigger
