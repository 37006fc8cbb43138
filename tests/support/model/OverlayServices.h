#pragma once

#include "PelicarteKit/reading/views/ReadingOverlayServices.h"

namespace pelicarte {
class AppModel;
class SteeringTriggers;
} // namespace pelicarte

namespace pelicarte::testing {

// What a reading overlay reads of the model, as a pane over it hands it.
ReadingOverlayServices overlayServicesOf(AppModel& model);
// The same, with waiting summaries of the test's own.
ReadingOverlayServices overlayServicesWith(AppModel& model, SteeringTriggers& summaries);

} // namespace pelicarte::testing
