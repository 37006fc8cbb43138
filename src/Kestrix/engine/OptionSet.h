#pragma once

#include <cstdint>

namespace kestrix {

// A set of bit options over an integer, shared by the option types that derive from it.
template <typename Self> struct OptionSet {
    uint32_t rawValue = 0;

    constexpr bool contains(Self other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr bool intersects(Self other) const { return (rawValue & other.rawValue) != 0; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr Self operator|(Self other) const { return Self{{rawValue | other.rawValue}}; }
    friend constexpr bool operator==(OptionSet, OptionSet) = default;
};

} // namespace kestrix
