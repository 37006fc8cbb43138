#pragma once

#include <cstddef>

namespace kestrix {

// Mixes one more value into a running hash.
constexpr std::size_t hashCombine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace kestrix
