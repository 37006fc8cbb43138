// The model's wiring of the session windows: the best-known conversations they save.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"

#include "PelicarteKit/discovery/SessionDiscovery.h"
#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/viewing/SessionViewing.h"
#include "PelicarteKit/windows/SessionWindows.h"

namespace pelicarte {

// The directory and saved servers are taken as plain pointers now, so both must exist before this
// call and stay alive while the windows use them.
std::unique_ptr<SessionWindows> AppModel::Wiring::makeSessionWindows(AppModel& model) {
    // The two best-known lookups go through the model at call time, so the session labels need not
    // exist yet when the windows are built, and each answer reflects what the labels know at that
    // moment.
    return std::make_unique<SessionWindows>(
        SessionWindows::Sources{.model = &model,
                                .directory = model.m_sessionDirectory.get(),
                                .savedServers = model.m_savedServers.get(),
                                .openWindowsStore = model.m_dependencies.openSessionWindowsStore,
                                .frontmostStore = model.m_dependencies.frontmostWindowStore,
                                .bestKnownConversationId =
                                    [&model](const ExistingSessionRef& ref) {
                                        // The reference is split into server, session name and
                                        // socket, because a session name alone does not tell apart
                                        // sessions on different servers or sockets.
                                        return model.sessionLabels().bestKnownConversationId(
                                            ref.serverId, ref.sessionName, ref.socketName);
                                    },
                                .bestKnownProviderSessionRef =
                                    [&model](const ExistingSessionRef& ref) {
                                        return model.sessionLabels().bestKnownProviderSessionRef(
                                            ref.serverId, ref.sessionName, ref.socketName);
                                    }});
}

} // namespace pelicarte
