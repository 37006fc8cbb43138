#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrix {

// FNV-1a over bytes, in its 32-bit and 64-bit forms: cheap identities of image contents.
template <typename Hash> struct Fnv1a;

template <> struct Fnv1a<std::uint32_t> {
    static constexpr std::uint32_t offsetBasis = 2166136261U;
    static constexpr std::uint32_t prime = 16777619U;
};

template <> struct Fnv1a<std::uint64_t> {
    static constexpr std::uint64_t offsetBasis = 14695981039346656037ULL;
    static constexpr std::uint64_t prime = 1099511628211ULL;
};

template <typename Hash> Hash fnv1a(const std::uint8_t* bytes, std::size_t count) {
    Hash hash = Fnv1a<Hash>::offsetBasis;
    for (std::size_t i = 0; i < count; ++i) {
        hash = static_cast<Hash>((hash ^ bytes[i]) * Fnv1a<Hash>::prime);
    }
    return hash;
}

} // namespace kestrix
