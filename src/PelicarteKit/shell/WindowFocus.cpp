/*
 * Publishes the window's focus one value at a time, so a subscriber to one value can run while the
 * later ones still hold the previous session.
 */
#include "PelicarteKit/shell/WindowFocus.h"

namespace pelicarte {

void WindowFocus::set(const QUuid& server, const QString& session,
                      const std::optional<QString>& socket) {
    serverId.set(server);
    sessionName.set(session);
    socketName.set(socket);
}

void WindowFocus::clear() {
    serverId.set(std::nullopt);
    sessionName.set(std::nullopt);
    socketName.set(std::nullopt);
}

} // namespace pelicarte
