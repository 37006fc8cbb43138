#pragma once

#include "Kestrix/engine/KittyGraphicsPayload.h"

#include <cstdint>

namespace kestrix {

// A stored Kitty image with its share of the byte limit, its last use on the access clock and a
// hash of all its bytes (made once when stored, so that renderers can tell new contents under an
// old id without hashing every frame).
struct KittyGraphicsImage {
    KittyGraphicsPayload payload;
    std::int64_t byteSize = 0;
    std::uint64_t lastAccessTick = 0;
    std::uint64_t contentHash = 0;
};

} // namespace kestrix
