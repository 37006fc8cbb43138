#include "Kestrix/view/ColorConversions.h"

#include <algorithm>
#include <cmath>

namespace kestrix::ColorConversions {

QColor make(const Color& color) {
    return QColor::fromRgbF(static_cast<float>(color.red / 65535.0),
                            static_cast<float>(color.green / 65535.0),
                            static_cast<float>(color.blue / 65535.0), 1.0F);
}

namespace {

uint16_t component(double value) {
    return static_cast<uint16_t>(std::clamp(std::trunc(value * 65535.0), 0.0, 65535.0));
}

} // namespace

Color getTerminalColor(const QColor& color) {
    if (!color.isValid()) {
        return Color::defaultForeground();
    }
    const QColor rgb = color.toRgb();
    return Color{component(rgb.redF()), component(rgb.greenF()), component(rgb.blueF())};
}

QColor inverseColor(const QColor& color) {
    if (!color.isValid()) {
        return color;
    }
    const QColor rgb = color.toRgb();
    return QColor::fromRgbF(1.0F - rgb.redF(), 1.0F - rgb.greenF(), 1.0F - rgb.blueF(),
                            rgb.alphaF());
}

QColor dimmedColor(const QColor& color, const QColor& towards) {
    if (!color.isValid() || !towards.isValid()) {
        return color;
    }
    const QColor a = color.toRgb();
    const QColor b = towards.toRgb();
    return QColor::fromRgbF((a.redF() + b.redF()) / 2, (a.greenF() + b.greenF()) / 2,
                            (a.blueF() + b.blueF()) / 2, a.alphaF());
}

} // namespace kestrix::ColorConversions
