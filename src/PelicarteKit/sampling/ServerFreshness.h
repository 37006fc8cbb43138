#pragma once

#include <QDateTime>

namespace pelicarte {

// Whether a server's on-screen states are live, or a stale snapshot from its last contact after
// missing sweeps in a row.
struct ServerFreshness {
    enum class Kind { live, stale };

    Kind kind = Kind::live;
    QDateTime lastContact;
    qint64 missedSweeps = 0;

    static ServerFreshness live() { return {}; }
    static ServerFreshness stale(QDateTime lastContact, qint64 missedSweeps) {
        return {Kind::stale, std::move(lastContact), missedSweeps};
    }
    bool isStale() const { return kind == Kind::stale; }
    bool operator==(const ServerFreshness&) const = default;
};

} // namespace pelicarte
