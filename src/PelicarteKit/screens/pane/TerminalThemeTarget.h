#pragma once

#include <QString>

namespace pelicarte {

// The terminal pane a per-terminal theme choice of the Theme menu applies to.
struct TerminalThemeTarget {
    QString paneId;

    bool operator==(const TerminalThemeTarget&) const = default;
};

// The focused-value entry the pane publishes while its window is in front.
struct TerminalThemeTargetKey {
    using Value = TerminalThemeTarget;
    static constexpr const char* name = "terminalThemeTarget";
};

} // namespace pelicarte
