#pragma once

#include <QProxyStyle>

namespace pelicarte {

// Shows tooltips after the delay stored under "NSInitialToolTipDelay" (milliseconds), for the
// whole application; the platform's delay while nothing is stored.
class FastTooltipStyle : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr const char* delayKey = "NSInitialToolTipDelay";
    static constexpr int fastDelayMilliseconds = 150;

    FastTooltipStyle();

    // Stores the fast delay in the application's settings.
    static void applyFastTooltipDelay();

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};

} // namespace pelicarte
