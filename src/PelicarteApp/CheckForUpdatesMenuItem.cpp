/*
 * Adds a menu entry that knows the updater only through two functions, so another pair can stand
 * in for it.
 */
#include "PelicarteApp/CheckForUpdatesMenuItem.h"

#include "PelicarteApp/Updater.h"

#include "PelicarteKit/update/UpdateReadyModel.h"

#include <QAction>
#include <QMenu>

namespace pelicarte::CheckForUpdatesMenuItem {

Checking updaterChecking() {
    return {&Updater::checkForUpdatesInteractive, &Updater::canCheckForUpdatesInteractive};
}

QAction* addTo(QMenu& menu, UpdateReadyModel& updateModel, Checking checking) {
    QAction* const action = menu.addAction(QStringLiteral("Check for Updates\u2026"));
    // Copies canCheck, because the parameter is gone once addTo returns.
    const auto refresh = [action, &updateModel, canCheck = checking.canCheck] {
        // While there is a banner title, canCheck is not asked.
        action->setEnabled(!updateModel.bannerTitle() && canCheck());
    };
    QObject::connect(&updateModel, &UpdateReadyModel::phaseChanged, action, refresh);
    // canCheck has no change signal here, so its answer is read again at each opening.
    QObject::connect(&menu, &QMenu::aboutToShow, action, refresh);
    QObject::connect(action, &QAction::triggered, action, [check = checking.check] { check(); });
    refresh();
    return action;
}

} // namespace pelicarte::CheckForUpdatesMenuItem
