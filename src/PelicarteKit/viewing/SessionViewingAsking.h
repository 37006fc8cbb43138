#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What other features ask of the viewing: to switch a session between the reading view and the
// terminal.
class SessionViewingAsking {
public:
    virtual void toggleHideToolActivity(const QUuid& serverId, const QString& sessionName,
                                        const std::optional<QString>& socketName) = 0;

protected:
    ~SessionViewingAsking() = default;
};

} // namespace pelicarte
