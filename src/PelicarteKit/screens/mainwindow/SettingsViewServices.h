#pragma once

#include "PelicarteKit/screens/settings/SettingsView.h"

namespace pelicarte {

class AppModel;

// The model's services that the settings read, for each place that opens them.
SettingsView::Services settingsViewServices(AppModel& model);

} // namespace pelicarte
