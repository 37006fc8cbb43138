#pragma once

#include "PelicarteCore/model/SessionRowId.h"

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// A session that exists on a server now; its identity matches a saved window's of the same
// session.
struct ExistingSessionRef {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;

    QString identity() const { return sessionRowId(serverId, socketName, sessionName); }

    bool operator==(const ExistingSessionRef&) const = default;
};

inline size_t qHash(const ExistingSessionRef& ref, size_t seed = 0) {
    return qHashMulti(seed, ref.serverId, ref.sessionName, ref.socketName.value_or(QString()),
                      ref.socketName.has_value());
}

} // namespace pelicarte
