/*
 * Looks the setting up afresh in the application's own QSettings on each call, off when unset.
 */
#include "PelicarteKit/preferences/ReduceMotionSetting.h"

#include <QSettings>

namespace pelicarte {

bool ReduceMotionSetting::isOn() {
    return QSettings(QStringLiteral("Pelicarte"), QStringLiteral("Pelicarte"))
        .value(QLatin1String(key), false)
        .toBool();
}

} // namespace pelicarte
