#pragma once

namespace pelicarte {

class SelfUpdater;

// The process's one updater: its delegate feeds the shared update-ready model; started at the end
// of launch, checked by hand from the Help menu, and at quit it installs a ready update.
namespace Updater {

// Makes the updater (the callbacks, the observer, then the updater itself) and starts it.
void startUpdaterOnLaunch();
// A check the user asked for, with its progress and result window.
void checkForUpdatesInteractive();
// Whether such a check can start now (true before the updater exists: the check would make it).
bool canCheckForUpdatesInteractive();
// Made and started on first use.
SelfUpdater& updaterController();

} // namespace Updater
} // namespace pelicarte
