#pragma once

#include <functional>

namespace dictation {

// What the panel's buttons ask of the engine: the Stop button its stopFromHUD(), the hide button
// its setHUDHidden(true).
struct DictationHUDActions {
    std::function<void()> stop;
    std::function<void()> dismiss;
};

} // namespace dictation
