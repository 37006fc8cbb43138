#pragma once

namespace pelicarte::HideWhileWorking {

// Collapse a session window while its agent works, unless the user is using it.
bool shouldCollapse(bool enabled, bool isWorking, bool manuallyExpanded, bool graceElapsed,
                    bool userComposing, bool userTypingAtPrompt);

} // namespace pelicarte::HideWhileWorking
