#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What filing asks of the groups: whether only the other terminals' group shows a session, which
// then never goes into the default workspace.
class OtherTerminalsMembership {
public:
    virtual bool
    sessionBelongsOnlyInOtherTerminals(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName) const = 0;

protected:
    ~OtherTerminalsMembership() = default;
};

} // namespace pelicarte
