/*
 * Converts colours between 16-bit channels and QColor and adjusts them for legibility. The
 * legibility functions all rest on contrastRatio(), which compares relative luminances and ignores
 * alpha, so a translucent colour has to be flattened with over() before its contrast means
 * anything. When the contrast is too low, black or white is chosen as the target, and the colour
 * either jumps to it or is mixed toward it by bisection.
 */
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
    // Clamping before the cast matters, because converting an out-of-range double to an integer is
    // undefined. 0.5 gives 32767.5, cut to 32767.
    return static_cast<uint16_t>(std::clamp(std::trunc(value * 65535.0), 0.0, 65535.0));
}

} // namespace

Color getTerminalColor(const QColor& color) {
    // Without this test an invalid colour would read as black, its channels being zero.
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

QColor over(const QColor& color, const QColor& below) {
    const QColor a = color.toRgb();
    const QColor b = below.toRgb();
    const float alpha = a.alphaF();
    const auto mix = [alpha](float top, float bottom) {
        return top * alpha + bottom * (1 - alpha);
    };
    // The result is opaque whatever alpha went in, and the alpha of the lower colour is not looked
    // at. White at alpha 0.25 over black gives 0.25 per channel.
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
                            mix(a.blueF(), b.blueF()));
}

namespace {

double relativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    const auto linear = [](double c) {
        // Undoes the sRGB transfer curve, since the luminance weights below apply to linear light.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Putting the larger luminance on top makes the argument order irrelevant; black and white
    // give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// Black or white, whichever contrasts more with the background.
QColor farthestFrom(const QColor& background) {
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

QColor mixed(const QColor& from, const QColor& to, double t) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto mix = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
                            mix(a.blueF(), b.blueF()), a.alphaF());
}

} // namespace

QColor readableOn(const QColor& foreground, const QColor& background) {
    constexpr double minimum = 4.5;
    if (contrastRatio(foreground, background) >= minimum) {
        return foreground;
    }
    // The two contrasts with black and white multiply to 21, so the better one is at least about
    // 4.58 and the minimum is met on any opaque background.
    return farthestFrom(background);
}

QColor withMinimumContrast(const QColor& foreground, const QColor& background, double minimum) {
    if (contrastRatio(foreground, background) >= minimum) {
        return foreground;
    }
    const QColor target = farthestFrom(background);
    // Along the way the contrast may first fall (a light colour on a light background passes
    // the background's own lightness) but once it reaches minimum it only grows.
    double low = 0;
    // Stays 1 when no midpoint passes, so the result is then the target itself.
    double high = 1;
    // Sixteen halvings narrow the range to 1/65536 of the way.
    for (int step = 0; step < 16; ++step) {
        const double t = (low + high) / 2;
        (contrastRatio(mixed(foreground, target, t), background) >= minimum ? high : low) = t;
    }
    // Uses high rather than low, because low may still fall short of the minimum.
    return mixed(foreground, target, high);
}

QColor readableText(const QColor& foreground, const QColor& background) {
    const QColor shown = over(foreground, background);
    if (contrastRatio(shown, background) >= minimumTextContrast) {
        return foreground;
    }
    // Starts from the blended colour, so the result is opaque and is not blended a second time
    // when drawn.
    return withMinimumContrast(shown, background, minimumTextContrast);
}

} // namespace kestrix::ColorConversions
