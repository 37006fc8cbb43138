#pragma once

#include <functional>

class QAction;
class QMenu;

namespace pelicarte {

class UpdateReadyModel;

// The "Check for Updates…" command: disabled while an update is ready or installing (the banner
// offers it) and while no check can start.
namespace CheckForUpdatesMenuItem {

struct Checking {
    std::function<void()> check;
    std::function<bool()> canCheck;
};

// The updater's own check.
Checking updaterChecking();

// An action owned by the menu, added at its end; its enablement is read again whenever the
// model changes and whenever the menu opens.
QAction* addTo(QMenu& menu, UpdateReadyModel& updateModel, Checking checking);

} // namespace CheckForUpdatesMenuItem
} // namespace pelicarte
