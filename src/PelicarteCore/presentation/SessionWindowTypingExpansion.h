#pragma once

#include <QString>

#include <optional>

namespace pelicarte::SessionWindowTypingExpansion {

struct Decision {
    bool recentlyTypedAtPrompt = false;
    bool shouldExpandWindow = false;

    bool operator==(const Decision&) const = default;
};

struct Typing {
    QString windowIdentity;
    // The pane the user last typed into.
    std::optional<QString> typedPaneIdentity;
    bool windowCollapsed = false;
    bool clearedInputLine = false;
};

// What typing means for a session window; nothing when it happened in another pane (identities
// compared exactly).
std::optional<Decision> decision(const Typing& typing);

} // namespace pelicarte::SessionWindowTypingExpansion
