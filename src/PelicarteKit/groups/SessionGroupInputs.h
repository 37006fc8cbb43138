#pragma once

namespace pelicarte {

class AppModel;
class NextTurnRedraw;

// The published values that the computed session groups and the sessions' display labels are
// derived from, and the sampled screens, for the views that show them.
struct SessionGroupInputs {
    static void follow(NextTurnRedraw& redraw, AppModel& model);
};

} // namespace pelicarte
