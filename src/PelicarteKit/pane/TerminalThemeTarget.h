#pragma once

#include <QString>

namespace pelicarte {

// The terminal pane a per-terminal theme choice of the Theme menu applies to.
struct TerminalThemeTarget {
    QString paneId;

    bool operator==(const TerminalThemeTarget&) const = default;
};

} // namespace pelicarte
