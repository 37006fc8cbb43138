#pragma once

#include "PelicarteKit/reading/views/ToolReadingOverlay.h"

namespace pelicarte {
class AppModel;
class SteeringTriggers;
} // namespace pelicarte

namespace pelicarte::testing {

// What a reading overlay reads of the model, with waiting summaries of the test's own.
ToolReadingOverlay::Services overlayServicesWith(AppModel& model, SteeringTriggers& summaries);

} // namespace pelicarte::testing
