#pragma once

#include "PelicarteKit/servers/views/AddServerView.h"

namespace pelicarte {

class AppModel;

// The model's services that the add-server sheet reads and changes.
AddServerView::Services addServerServices(AppModel& model);

} // namespace pelicarte
