/*
 * Answers the tooltip wake-up hint from the settings and leaves other hints to the base style.
 */
#include "PelicarteApp/FastTooltipStyle.h"

#include "PelicarteKit/screens/waiting/FastTooltipDelay.h"

#include <QSettings>

namespace pelicarte {

FastTooltipStyle::FastTooltipStyle() = default;

int FastTooltipStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const {
    if (hint == SH_ToolTip_WakeUpDelay) {
        bool stored = false;
        // Read at each query. A missing or non-numeric value clears the flag and falls through; a
        // stored 0 counts.
        const int delay =
            QSettings().value(QLatin1String(initialToolTipDelayDefaultsKey)).toInt(&stored);
        if (stored)
            return delay;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace pelicarte
