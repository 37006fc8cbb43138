#include "Kestrix/buffer/Color.h"

#include "Kestrix/buffer/HashCombine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace kestrix {

namespace {

constexpr std::uint16_t widen(std::uint8_t value) {
    return static_cast<std::uint16_t>(value * 257);
}

int hexValue(std::uint8_t ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

// Widens a channel of `digits` hexadecimal digits to 16 bits.
std::uint16_t scaleChannel(unsigned value, std::size_t digits) {
    switch (digits) {
    case 1:
        return static_cast<std::uint16_t>(value * 0x1010);
    case 2:
        return static_cast<std::uint16_t>(value * 0x101);
    case 3:
        return static_cast<std::uint16_t>((value << 4) | (value >> 4));
    default:
        return static_cast<std::uint16_t>(value);
    }
}

// "#" followed by three equal fields; a field is read up to its first non-hexadecimal character.
std::optional<Color> parseHashForm(std::span<const std::uint8_t> digits) {
    if (digits.size() != 3 && digits.size() != 6 && digits.size() != 9 && digits.size() != 12) {
        return std::nullopt;
    }
    const std::size_t width = digits.size() / 3;
    std::array<std::uint16_t, 3> channels{};
    for (std::size_t field = 0; field < 3; ++field) {
        unsigned value = 0;
        for (const std::uint8_t ch : digits.subspan(field * width, width)) {
            const int digit = hexValue(ch);
            if (digit < 0) {
                break;
            }
            value = value * 16 + static_cast<unsigned>(digit);
        }
        channels[field] = scaleChannel(value, width);
    }
    return Color{channels[0], channels[1], channels[2]};
}

// "rgb:" followed by three fields of up to four digits; all take the scale of the longest one.
std::optional<Color> parseRgbForm(std::span<const std::uint8_t> text) {
    std::array<unsigned, 3> values{};
    std::size_t scale = 0;
    std::size_t pos = 0;
    for (unsigned& value : values) {
        std::size_t count = 0;
        while (pos < text.size() && count < 4) {
            const int digit = hexValue(text[pos++]);
            if (digit < 0) {
                break;
            }
            value = value * 16 + static_cast<unsigned>(digit);
            ++count;
        }
        if (pos < text.size() && text[pos] == '/') {
            ++pos;
        }
        scale = std::max(scale, count);
    }
    if (scale == 0) {
        return std::nullopt;
    }
    return Color{scaleChannel(values[0], scale), scaleChannel(values[1], scale),
                 scaleChannel(values[2], scale)};
}

Color::LabColor lerp(const Color::LabColor& from, const Color::LabColor& to, double t) {
    return {from.l + t * (to.l - from.l), from.a + t * (to.a - from.a),
            from.b + t * (to.b - from.b)};
}

double linearise(std::uint16_t channel) {
    const double s = std::min(255.0, std::round(channel * 255.0 / 65535.0)) / 255.0;
    return s > 0.04045 ? std::pow((s + 0.055) / 1.055, 2.4) : s / 12.92;
}

double labF(double t) {
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

double labFInverse(double t) {
    const double cube = t * t * t;
    return cube > 0.008856 ? cube : (t - 16.0 / 116.0) / 7.787;
}

std::uint16_t compand(double c) {
    const double v = c > 0.0031308 ? 1.055 * std::pow(c, 1.0 / 2.4) - 0.055 : 12.92 * c;
    const double clamped = std::clamp(v, 0.0, 1.0);
    const int eight = clamped >= 1.0 ? 255 : static_cast<int>(clamped * 255.0 + 0.5);
    return widen(static_cast<std::uint8_t>(std::min(eight, 255)));
}

} // namespace

Color Color::fromEightBit(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return Color{widen(red), widen(green), widen(blue)};
}

const Color& Color::defaultForeground() {
    static const Color color{35389, 35389, 35389};
    return color;
}

const Color& Color::defaultBackground() {
    static const Color color{0, 0, 0};
    return color;
}

const std::vector<Color>& Color::terminalAppColors() {
    static const std::vector<Color> colors = {
        fromEightBit(0, 0, 0),       fromEightBit(194, 54, 33),   fromEightBit(37, 188, 36),
        fromEightBit(173, 173, 39),  fromEightBit(73, 46, 225),   fromEightBit(211, 56, 211),
        fromEightBit(51, 187, 200),  fromEightBit(203, 204, 205), fromEightBit(129, 131, 131),
        fromEightBit(252, 57, 31),   fromEightBit(49, 231, 34),   fromEightBit(234, 236, 35),
        fromEightBit(88, 51, 255),   fromEightBit(249, 53, 248),  fromEightBit(20, 240, 240),
        fromEightBit(233, 235, 235),
    };
    return colors;
}

std::string Color::formatAsXcolor() const {
    std::array<char, 24> text{};
    std::snprintf(text.data(), text.size(), "rgb:%04x/%04x/%04x", red, green, blue);
    return text.data();
}

std::optional<Color> Color::parseColor(std::span<const std::uint8_t> text) {
    if (!text.empty() && text[0] == '#') {
        return parseHashForm(text.subspan(1));
    }
    constexpr std::string_view prefix = "rgb:";
    if (text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin())) {
        return parseRgbForm(text.subspan(prefix.size()));
    }
    return std::nullopt;
}

std::optional<Color> Color::parseColor(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return parseColor(std::span<const std::uint8_t>(bytes, text.size()));
}

std::vector<Color> Color::generateXtermPalette(const std::vector<Color>& initialColors) {
    constexpr std::array<std::uint8_t, 6> levels = {0, 95, 135, 175, 215, 255};
    std::vector<Color> palette = initialColors;
    palette.reserve(initialColors.size() + 240);
    for (int i = 0; i < 216; ++i) {
        palette.push_back(fromEightBit(levels[i / 36], levels[(i / 6) % 6], levels[i % 6]));
    }
    for (int k = 0; k < 24; ++k) {
        const auto grey = static_cast<std::uint8_t>(8 + 10 * k);
        palette.push_back(fromEightBit(grey, grey, grey));
    }
    return palette;
}

std::vector<Color> Color::generateBase16LabPalette(const std::vector<Color>& initialColors,
                                                   const std::optional<Color>& backgroundColor,
                                                   const std::optional<Color>& foregroundColor,
                                                   bool harmonious) {
    if (initialColors.size() < 8) {
        return generateXtermPalette(initialColors);
    }
    std::array<LabColor, 8> base{};
    for (std::size_t i = 0; i < base.size(); ++i) {
        base[i] = LabColor::from(initialColors[i]);
    }
    if (backgroundColor) {
        base[0] = LabColor::from(*backgroundColor);
    }
    if (foregroundColor) {
        base[7] = LabColor::from(*foregroundColor);
    }
    if (!harmonious && base[7].l < base[0].l) {
        std::swap(base[0], base[7]);
    }
    std::vector<Color> palette = initialColors;
    palette.reserve(initialColors.size() + 240);
    for (int r = 0; r < 6; ++r) {
        const double tr = r / 5.0;
        const LabColor c0 = lerp(base[0], base[1], tr);
        const LabColor c1 = lerp(base[2], base[3], tr);
        const LabColor c2 = lerp(base[4], base[5], tr);
        const LabColor c3 = lerp(base[6], base[7], tr);
        for (int g = 0; g < 6; ++g) {
            const LabColor p0 = lerp(c0, c1, g / 5.0);
            const LabColor p1 = lerp(c2, c3, g / 5.0);
            for (int b = 0; b < 6; ++b) {
                palette.push_back(lerp(p0, p1, b / 5.0).toColor());
            }
        }
    }
    for (int i = 1; i <= 24; ++i) {
        palette.push_back(lerp(base[0], base[7], i / 25.0).toColor());
    }
    return palette;
}

Color::LabColor Color::LabColor::from(const Color& color) {
    const double r = linearise(color.red);
    const double g = linearise(color.green);
    const double b = linearise(color.blue);
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.072175 * b;
    const double z = (0.0193339 * r + 0.119192 * g + 0.9503041 * b) / 1.08883;
    const double fx = labF(x);
    const double fy = labF(y);
    const double fz = labF(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Color Color::LabColor::toColor() const {
    const double fy = (l + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - b / 200.0;
    const double x = labFInverse(fx) * 0.95047;
    const double y = labFInverse(fy);
    const double z = labFInverse(fz) * 1.08883;
    const double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    const double g = -0.969266 * x + 1.8760108 * y + 0.041556 * z;
    const double bl = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
    return Color{compand(r), compand(g), compand(bl)};
}

std::size_t Color::hash() const {
    return hashCombine(hashCombine(red, green), blue);
}

} // namespace kestrix
