#pragma once

#include <cstdint>
#include <optional>

namespace kestrix {

enum class UnderlineStyle : std::uint8_t {
    none = 0,
    single = 1,
    double_ = 2,
    curly = 3,
    dotted = 4,
    dashed = 5,
};

// No value for raw values the terminal does not know.
constexpr std::optional<UnderlineStyle> underlineStyleFromRaw(std::uint8_t raw) {
    if (raw > static_cast<std::uint8_t>(UnderlineStyle::dashed)) {
        return std::nullopt;
    }
    return static_cast<UnderlineStyle>(raw);
}

} // namespace kestrix
