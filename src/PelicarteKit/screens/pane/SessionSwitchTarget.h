#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// One row of the session switcher. The id tells the row's origin ("recent|", "ws|", "here|"),
// so one session listed in two sections has two rows.
struct SessionSwitchTarget {
    QString id;
    // The label with the server suffix; navTitle is the label alone.
    QString menuLabel;
    QString navTitle;
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;

    bool operator==(const SessionSwitchTarget&) const = default;
};

} // namespace pelicarte
