#pragma once

#include <QHashFunctions>
#include <QJsonObject>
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

    // "serverId" (upper-case UUID) and "sessionName" required; "socketName" absent when missing
    // or null. Throws json::DecodeError.
    static SessionIdentity fromJson(const QJsonObject& object);
    // "socketName" left out when absent.
    QJsonObject toJson() const;
};

inline size_t qHash(const SessionIdentity& identity, size_t seed = 0) {
    return qHashMulti(seed, identity.serverId, identity.sessionName,
                      identity.socketName.value_or(QString()), identity.socketName.has_value());
}

} // namespace pelicarte
