#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

// An RGB colour with 16-bit channels (full intensity 65,535). 8-bit values widen as v * 257.
struct Color {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;

    // A colour in CIE 1976 L*a*b* with the D65 white point; used to derive palettes.
    struct LabColor {
        double l = 0;
        double a = 0;
        double b = 0;

        static LabColor from(const Color& color);
        Color toColor() const;
    };

    static Color fromEightBit(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    static const Color& defaultForeground();
    static const Color& defaultBackground();
    // The 16 base colours a new terminal installs.
    static const std::vector<Color>& terminalAppColors();

    // "rgb:rrrr/gggg/bbbb" with four lower-case hexadecimal digits per channel.
    std::string formatAsXcolor() const;
    // "#rgb" style (3, 6, 9 or 12 digits) or "rgb:r/g/b" with 1 to 4 digits per field.
    static std::optional<Color> parseColor(std::span<const std::uint8_t> text);
    static std::optional<Color> parseColor(std::string_view text);

    // The base colours followed by the 216-colour cube and the 24 greys of xterm.
    static std::vector<Color> generateXtermPalette(const std::vector<Color>& initialColors);
    // The cube and grey ramp interpolated in Lab between the theme's own base colours.
    static std::vector<Color> generateBase16LabPalette(const std::vector<Color>& initialColors,
                                                       const std::optional<Color>& backgroundColor,
                                                       const std::optional<Color>& foregroundColor,
                                                       bool harmonious);

    friend constexpr bool operator==(const Color&, const Color&) = default;

    std::size_t hash() const;
};

} // namespace kestrix

template <> struct std::hash<kestrix::Color> {
    std::size_t operator()(const kestrix::Color& color) const noexcept { return color.hash(); }
};
