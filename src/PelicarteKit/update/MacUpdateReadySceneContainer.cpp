/*
 * Names the window for its scene, then decides whether it gets a banner, filling each option left
 * unset from the application's own setting.
 */
#include "PelicarteKit/update/MacUpdateReadySceneContainer.h"

#include "PelicarteKit/update/MacUpdateReadyAccessibility.h"
#include "PelicarteKit/update/MacUpdateReadyBanner.h"
#include "PelicarteKit/update/MacUpdateReadyModel.h"

#include "PelicarteCore/model/AppDistribution.h"

#include <QWidget>

namespace pelicarte::MacUpdateReadySceneContainer {

MacUpdateReadyBanner* wrap(QWidget& window, MacUpdateReadyScene scene, Options options) {
    // Named before the check below, so the window carries its scene identifier even when no banner
    // is made and null is returned.
    window.setObjectName(QLatin1String(MacUpdateReadyAccessibility::sceneIdentifierPrefix) +
                         MacUpdateReadySceneCoding::rawValue(scene));
    if (!options.externalUpdatesAllowed.value_or(!AppDistribution::isAppStoreBuild()))
        return nullptr;
    MacUpdateReadyModel& model =
        options.updateModel ? *options.updateModel : MacUpdateReadyModel::shared();
    // An explicit false in the options counts as set and keeps the system's motion preference from
    // being asked.
    return new MacUpdateReadyBanner(
        model, window, options.reduceMotion.value_or(MacUpdateReadyBanner::reduceMotionSetting()));
}

} // namespace pelicarte::MacUpdateReadySceneContainer
