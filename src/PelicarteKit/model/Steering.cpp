/*
 * Seeds the steering model name here, so Steering.h need not include AppModel.h.
 */
#include "PelicarteKit/model/Steering.h"

#include "PelicarteKit/model/AppModel.h"

namespace pelicarte {

Steering::Steering(QObject* owner)
    : ModelFeature(owner),
      steeringModelName(owner, QString::fromLatin1(AppModel::defaultSteeringModelName)) {}

} // namespace pelicarte
