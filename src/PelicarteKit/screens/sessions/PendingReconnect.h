#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// A reconnect of one session onto another agent account, waiting for the user's confirmation.
struct PendingReconnect {
    QUuid id;
    QString sessionName;
    std::optional<QString> socketName;
    QString email;

    bool operator==(const PendingReconnect&) const = default;
};

} // namespace pelicarte
