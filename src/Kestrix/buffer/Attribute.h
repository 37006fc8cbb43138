#pragma once

#include "Kestrix/buffer/CharacterStyle.h"
#include "Kestrix/buffer/UnderlineStyle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kestrix {

// How a cell is drawn: colours, style bits, underline shape, underline colour and overline. Two
// machine words, so that cells are copied word by word.
struct alignas(8) Attribute {
    // A colour reference packed into four bytes: a tag and up to three payload bytes. Payload bytes
    // that a case does not use are always zero, so the defaulted comparison is exact.
    class Color {
    public:
        enum class Kind : std::uint8_t {
            ansi256 = 0,
            trueColor = 1,
            defaultColor = 2,
            defaultInvertedColor = 3,
        };

        constexpr Color() = default; // defaultColor

        static constexpr Color ansi256(std::uint8_t code) {
            return Color(Kind::ansi256, code, 0, 0);
        }
        static constexpr Color trueColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
            return Color(Kind::trueColor, red, green, blue);
        }
        static constexpr Color defaultColor() { return Color(Kind::defaultColor, 0, 0, 0); }
        static constexpr Color defaultInvertedColor() {
            return Color(Kind::defaultInvertedColor, 0, 0, 0);
        }

        constexpr Kind kind() const { return kind_; }
        // Palette index; meaningful for ansi256 only.
        constexpr std::uint8_t code() const { return a_; }
        // Channels; meaningful for trueColor only.
        constexpr std::uint8_t red() const { return a_; }
        constexpr std::uint8_t green() const { return b_; }
        constexpr std::uint8_t blue() const { return c_; }

        friend constexpr bool operator==(const Color&, const Color&) = default;

        std::size_t hash() const;

    private:
        constexpr Color(Kind kind, std::uint8_t a, std::uint8_t b, std::uint8_t c)
            : kind_(kind), a_(a), b_(b), c_(c) {}

        Kind kind_ = Kind::defaultColor;
        std::uint8_t a_ = 0;
        std::uint8_t b_ = 0;
        std::uint8_t c_ = 0;
    };

    Color fg = Color::defaultColor();
    Color bg = Color::defaultColor();
    CharacterStyle style;
    UnderlineStyle underlineStyle = UnderlineStyle::none;
    std::optional<Color> underlineColor;
    // SGR 53; the style byte has no bit left for it.
    bool overline = false;

    static const Attribute empty;

    friend constexpr bool operator==(const Attribute&, const Attribute&) = default;

    std::size_t hash() const;

    // SGR parameter text for a graphic-rendition status report, e.g. "0;1;31;48;5;200m".
    std::string toSgr() const;
};

// Default foreground on the inverse of the default background.
inline constexpr Attribute Attribute::empty{Color::defaultColor(), Color::defaultInvertedColor(),
                                            CharacterStyle(), UnderlineStyle::none, std::nullopt};

static_assert(sizeof(Attribute) == 16);

} // namespace kestrix

template <> struct std::hash<kestrix::Attribute::Color> {
    std::size_t operator()(const kestrix::Attribute::Color& color) const noexcept {
        return color.hash();
    }
};

template <> struct std::hash<kestrix::Attribute> {
    std::size_t operator()(const kestrix::Attribute& attribute) const noexcept {
        return attribute.hash();
    }
};
