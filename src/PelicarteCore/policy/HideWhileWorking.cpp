/*
 * Reduces six flags to one decision; a manual expansion, composing or typing at the prompt each
 * veto the collapse alone.
 */
#include "PelicarteCore/policy/HideWhileWorking.h"

namespace pelicarte::HideWhileWorking {

bool shouldCollapse(bool enabled, bool isWorking, bool manuallyExpanded, bool graceElapsed,
                    bool userComposing, bool userTypingAtPrompt) {
    return enabled && isWorking && !manuallyExpanded && graceElapsed && !userComposing &&
           !userTypingAtPrompt;
}

} // namespace pelicarte::HideWhileWorking
