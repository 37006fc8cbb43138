#pragma once

#include "PelicarteCore/status/AwaitingState.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// How views address one tmux session of a saved server, with the state sampled for it and its
// creation time at the moment the reference was built. Two references to one session may be
// unequal (different state or time): compare id() to ask whether they name the same session.
struct SessionRef {
    QUuid serverId;
    QString sessionName;
    // As listed or stored: absent, "" and "default" are three different values here.
    std::optional<QString> socketName;
    std::optional<AwaitingState> state;
    std::optional<QDateTime> createdAt;

    bool operator==(const SessionRef&) const = default;

    // "<SERVER UUID>|<socket>|<session>", like a starred or recent session's id.
    QString id() const;
    // id(), "|", then the creation time in seconds ("1700000000.0"; nothing when absent): a
    // session killed and started again under its name gets a new card.
    QString cardIdentity() const;
    static QString cardIdentity(const QUuid& serverId, const std::optional<QString>& socketName,
                                const QString& sessionName,
                                const std::optional<QDateTime>& createdAt);
};

size_t qHash(const SessionRef& ref, size_t seed = 0);

// The references in order, each session once, where it first comes.
QList<SessionRef> eachSessionOnce(const QList<SessionRef>& refs);

} // namespace pelicarte
