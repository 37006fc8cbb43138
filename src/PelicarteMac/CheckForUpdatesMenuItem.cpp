#include "PelicarteMac/CheckForUpdatesMenuItem.h"

#include "PelicarteMac/MacUpdater.h"

#include "PelicarteKit/update/MacUpdateReadyModel.h"

#include <QAction>
#include <QMenu>

namespace pelicarte::CheckForUpdatesMenuItem {

Checking updaterChecking() {
    return {&MacUpdater::checkForUpdatesInteractive, &MacUpdater::canCheckForUpdatesInteractive};
}

QAction* addTo(QMenu& menu, MacUpdateReadyModel& updateModel, Checking checking) {
    QAction* const action = menu.addAction(QStringLiteral("Check for Updates\u2026"));
    const auto refresh = [action, &updateModel, canCheck = checking.canCheck] {
        action->setEnabled(!updateModel.bannerTitle() && canCheck());
    };
    QObject::connect(&updateModel, &MacUpdateReadyModel::phaseChanged, action, refresh);
    QObject::connect(&menu, &QMenu::aboutToShow, action, refresh);
    QObject::connect(action, &QAction::triggered, action, [check = checking.check] { check(); });
    refresh();
    return action;
}

} // namespace pelicarte::CheckForUpdatesMenuItem
