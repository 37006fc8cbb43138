#pragma once

#include "PelicarteKit/screens/waiting/WaitingCardEnvironment.h"

namespace pelicarte {

class AppModel;

// An environment holding the model's services that the waiting cards read and act on; the
// window's bus, its way to new windows and the timing are the caller's to add.
WaitingCardEnvironment waitingCardServices(AppModel& model);
} // namespace pelicarte
