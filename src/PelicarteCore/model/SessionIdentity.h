#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// A session as a value: compared on all three fields as given (no socket folding).
struct SessionIdentity {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;

    bool operator==(const SessionIdentity&) const = default;
};

inline size_t qHash(const SessionIdentity& identity, size_t seed = 0) {
    return qHashMulti(seed, identity.serverId, identity.sessionName,
                      identity.socketName.value_or(QString()), identity.socketName.has_value());
}

} // namespace pelicarte
