/*
 * Stores the short tooltip wait in the given settings, where the proxy style looks for it.
 */
#include "PelicarteKit/screens/waiting/FastTooltipDelay.h"

#include <QLatin1String>
#include <QSettings>

namespace pelicarte {

void applyFastTooltipDelay(QSettings& settings) {
    settings.setValue(QLatin1String(initialToolTipDelayDefaultsKey),
                      fastInitialToolTipDelayMilliseconds);
}

} // namespace pelicarte
