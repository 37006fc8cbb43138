#include "PelicarteKit/model/Preferences.h"

#include "PelicarteKit/model/AppModel.h"

namespace pelicarte {

Preferences::Preferences(QObject* owner)
    : ModelFeature(owner),
      dictationSilenceTimeoutMinutes(owner, AppModel::defaultDictationSilenceTimeoutMinutes) {}

} // namespace pelicarte
