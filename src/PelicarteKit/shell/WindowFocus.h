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

    Published<std::optional<QUuid>> serverId{this, {}};
    Published<std::optional<QString>> sessionName{this, {}};
    Published<std::optional<QString>> socketName{this, {}};

    // Assigns the server, then the session, then the socket: three changes.
    void set(const QUuid& server, const QString& session, const std::optional<QString>& socket);
    // Assigns absent to all three, in the same order: three changes.
    void clear();
};

} // namespace pelicarte
