#pragma once

#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace pelicarte {

// The key of the model's per-tmux-session title and conversation maps; compared like
// SessionStateKey, without an identity string.
struct LiveTitleKey {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;

    bool operator==(const LiveTitleKey&) const = default;

    // The three spellings under which one session's socket may have been stored, in lookup
    // order: as given, absent, canonical.
    static std::array<LiveTitleKey, 3> socketSpellings(const QUuid& serverId,
                                                       const QString& sessionName,
                                                       const std::optional<QString>& socketName);
};

size_t qHash(const LiveTitleKey& key, size_t seed = 0);

} // namespace pelicarte
