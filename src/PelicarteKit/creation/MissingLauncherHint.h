#pragma once

#include <QString>
#include <QUuid>

namespace pelicarte {

// The newest new session whose launcher command its server's shell reported missing.
struct MissingLauncherHint {
    QUuid serverId;
    QString sessionName;
    QString command;

    bool operator==(const MissingLauncherHint&) const = default;
};

} // namespace pelicarte
