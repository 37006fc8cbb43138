#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The key of the model's per-tmux-session title and conversation maps; compared like
// SessionStateKey, without an identity string.
struct LiveTitleKey {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;

    bool operator==(const LiveTitleKey&) const = default;
};

size_t qHash(const LiveTitleKey& key, size_t seed = 0);

} // namespace pelicarte
