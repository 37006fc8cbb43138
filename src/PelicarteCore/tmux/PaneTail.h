#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// One sampled tmux session: its active pane's text, title, bottom rows with escapes, foreground
// command, process tree and the two flags. Absent flags mean unknown, never false.
struct PaneTail {
    std::optional<QString> socketName;
    QString sessionName;
    QString tail;
    std::optional<QString> paneTitle;
    std::optional<QString> escapedBottom;
    std::optional<QString> currentCommand;
    std::optional<QString> processTree;
    std::optional<bool> agentAlive;
    std::optional<bool> isAlternateScreen;

    bool operator==(const PaneTail&) const = default;
};

} // namespace pelicarte
