/*
 * Judges typing for one window: an absent typed pane matches no window, and clearing the input
 * line still expands a collapsed one.
 */
#include "PelicarteCore/presentation/SessionWindowTypingExpansion.h"

namespace pelicarte::SessionWindowTypingExpansion {

std::optional<Decision> decision(const Typing& typing) {
    if (typing.typedPaneIdentity != typing.windowIdentity)
        return std::nullopt;
    return Decision{.recentlyTypedAtPrompt = !typing.clearedInputLine,
                    .shouldExpandWindow = typing.windowCollapsed};
}

} // namespace pelicarte::SessionWindowTypingExpansion
