#pragma once

#include "PelicarteKit/screens/settings/SettingsView.h"

namespace pelicarte {

class AppModel;
class TerminalDictationHotkey;

// The model's services that the settings read, for each place that opens them; the dictation
// shortcut is the application's shared one unless given.
SettingsView::Services settingsViewServices(AppModel& model);
SettingsView::Services settingsViewServices(AppModel& model, TerminalDictationHotkey& hotkey);

} // namespace pelicarte
