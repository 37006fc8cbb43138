#pragma once

#include <optional>

namespace pelicarte {

// What a pane's remote side shows, as the status sampling last saw it.
enum class TerminalReplyMode {
    liveTUI,   // the alternate screen: a full-screen program
    bareShell, // the primary screen: a shell
    unknown,
};

inline TerminalReplyMode terminalReplyMode(std::optional<bool> isAlternateScreen) {
    if (!isAlternateScreen)
        return TerminalReplyMode::unknown;
    return *isAlternateScreen ? TerminalReplyMode::liveTUI : TerminalReplyMode::bareShell;
}

} // namespace pelicarte
