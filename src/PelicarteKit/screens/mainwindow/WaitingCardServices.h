#pragma once

#include "PelicarteKit/screens/waiting/WaitingCardEnvironment.h"

namespace pelicarte {

class AppModel;
class WindowEventBus;

// An environment holding the model's services that the waiting cards read and act on and the
// window's bus; its way to new windows and the timing are the caller's to add.
WaitingCardEnvironment waitingCardServices(AppModel& model, WindowEventBus& windowEvents);
} // namespace pelicarte
