/*
 * Names the window after its scene, then decides whether a banner belongs on it, filling each
 * option left unset with its default.
 */
#include "PelicarteKit/update/UpdateReadySceneContainer.h"

#include "PelicarteKit/update/UpdateReadyAccessibility.h"
#include "PelicarteKit/update/UpdateReadyBanner.h"
#include "PelicarteKit/update/UpdateReadyModel.h"

#include "PelicarteCore/model/AppDistribution.h"

#include <QWidget>

namespace pelicarte::UpdateReadySceneContainer {

UpdateReadyBanner* wrap(QWidget& window, UpdateReadyScene scene, Options options) {
    // Done before the early return, so a window without a banner still carries its scene's name.
    window.setObjectName(QLatin1String(UpdateReadyAccessibility::sceneIdentifierPrefix) +
                         UpdateReadySceneCoding::rawValue(scene));
    if (!options.externalUpdatesAllowed.value_or(!AppDistribution::isAppStoreBuild()))
        return nullptr;
    // The shared model is reached only when a banner is due and no model was passed in.
    UpdateReadyModel& model =
        options.updateModel ? *options.updateModel : UpdateReadyModel::shared();
    return new UpdateReadyBanner(
        model, window, options.reduceMotion.value_or(UpdateReadyBanner::reduceMotionSetting()));
}

} // namespace pelicarte::UpdateReadySceneContainer
