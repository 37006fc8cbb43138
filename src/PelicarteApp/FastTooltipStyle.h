#pragma once

#include <QProxyStyle>

namespace pelicarte {

// Shows tooltips after the delay stored under "NSInitialToolTipDelay" (milliseconds), for the
// whole application; the platform's delay while nothing is stored.
class FastTooltipStyle : public QProxyStyle {
    Q_OBJECT

public:
    FastTooltipStyle();

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};

} // namespace pelicarte
