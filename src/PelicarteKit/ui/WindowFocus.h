#pragma once

#include "PelicarteKit/events/Published.h"

#include <QObject>
#include <QUuid>

#include <optional>

namespace pelicarte {

// Which session the window's terminal pane shows, for the window's other views to follow. Every
// assignment publishes, also of an unchanged value. GUI thread only; one per window.
class WindowFocus : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const Published<std::optional<QUuid>>& serverId() const { return m_serverId; }
    const Published<std::optional<QString>>& sessionName() const { return m_sessionName; }
    const Published<std::optional<QString>>& socketName() const { return m_socketName; }

    // Assigns the server, then the session, then the socket: three changes.
    void set(const QUuid& server, const QString& session, const std::optional<QString>& socket);
    // Assigns absent to all three, in the same order: three changes.
    void clear();

private:
    Published<std::optional<QUuid>> m_serverId{this, {}};
    Published<std::optional<QString>> m_sessionName{this, {}};
    Published<std::optional<QString>> m_socketName{this, {}};
};

} // namespace pelicarte
