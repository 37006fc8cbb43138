#include "PelicarteMac/FastTooltipStyle.h"

#include <QSettings>

namespace pelicarte {

FastTooltipStyle::FastTooltipStyle() = default;

void FastTooltipStyle::applyFastTooltipDelay() {
    QSettings().setValue(QLatin1String(delayKey), fastDelayMilliseconds);
}

int FastTooltipStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const {
    if (hint == SH_ToolTip_WakeUpDelay) {
        bool stored = false;
        const int delay = QSettings().value(QLatin1String(delayKey)).toInt(&stored);
        if (stored)
            return delay;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace pelicarte
