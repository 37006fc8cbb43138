/*
 * Assigns the three values one after another, so between the changes the server can already be new
 * while the session is still the old one.
 */
#include "PelicarteKit/ui/WindowFocus.h"

namespace pelicarte {

void WindowFocus::set(const QUuid& server, const QString& session,
                      const std::optional<QString>& socket) {
    m_serverId.set(server);
    m_sessionName.set(session);
    m_socketName.set(socket);
}

void WindowFocus::clear() {
    m_serverId.set(std::nullopt);
    m_sessionName.set(std::nullopt);
    m_socketName.set(std::nullopt);
}

} // namespace pelicarte
