#pragma once

#include <cstdint>

namespace kestrix {

// The identity of a Kitty image's contents for the texture cache: kind (1 encoded, 2 raw RGBA),
// pixel size, byte count, a hash of the first bytes and one of all of them.
struct KittyImageSignature {
    std::uint8_t kind = 0;
    int width = 0;
    int height = 0;
    std::int64_t byteCount = 0;
    std::uint32_t headHash = 0;
    std::uint64_t contentHash = 0;
    bool operator==(const KittyImageSignature&) const = default;
};

} // namespace kestrix
