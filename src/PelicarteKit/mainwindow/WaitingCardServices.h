#pragma once

#include "PelicarteKit/waiting/WaitingCardEnvironment.h"

namespace pelicarte {

class AppModel;
class SteeringTriggers;

// An environment holding the model's services that the waiting cards read and act on; the
// window's bus, its way to new windows and the timing are the caller's to add.
WaitingCardEnvironment waitingCardServices(AppModel& model);
// The start of a waiting decision summary, for the views that show one.
WaitingCardEnvironment::SummaryStarter waitingSummaryStarter(SteeringTriggers& triggers);

} // namespace pelicarte
