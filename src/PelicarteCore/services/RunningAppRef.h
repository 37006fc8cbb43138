#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelicarte {

// One running copy of an application as the single-instance rule sees it.
struct RunningAppRef {
    qint32 pid = 0;
    std::optional<QString> bundleIdentifier;
    std::optional<QDateTime> launchDate;

    bool operator==(const RunningAppRef&) const = default;
};

} // namespace pelicarte
