#pragma once

#include <functional>

namespace pelicarte {

class AppModel;
class NextTurnRedraw;

// The published values that the computed session groups and the sessions' display labels are
// derived from, and the sampled screens, for the views that show them.
struct SessionGroupInputs {
    static void follow(NextTurnRedraw& redraw, AppModel& model);
    // The same follow, for a view that is handed it instead of the model.
    static std::function<void(NextTurnRedraw&)> follower(AppModel& model);
};

} // namespace pelicarte
