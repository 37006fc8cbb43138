#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The session a newly created tag is attached to. An absent socket (the default one) and an
// empty socket name share one id text but are different targets.
struct TagApplyTarget {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;

    bool operator==(const TagApplyTarget&) const = default;

    // "<SERVER UUID>|<socket>|<session>".
    QString id() const;
};

size_t qHash(const TagApplyTarget& target, size_t seed = 0);

} // namespace pelicarte
