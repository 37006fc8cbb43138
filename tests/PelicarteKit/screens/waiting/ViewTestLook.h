#pragma once

#include "PelicarteKit/screens/pane/DarkPaletteScope.h"
#include "support/OnboardingScreenshots.h"

#include <QWidget>

#include <functional>

namespace pelicarte::testing {

// Shoots what make builds once in the light palette and once in the dark one, as
// "<name>-light" and "<name>-dark"; the widget is made after the palette is set.
inline void shootLightAndDark(const QString& name, const std::function<QWidget*()>& make) {
    for (const bool dark : {false, true}) {
        const DarkPaletteScope look(dark);
        QWidget* const widget = make();
        keepScreenshot(widget->grab().toImage(),
                       name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
    }
}

} // namespace pelicarte::testing
