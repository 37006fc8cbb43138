#pragma once

#include "Kestrix/engine/KittyGraphicsPayload.h"

#include <cstdint>

namespace kestrix {

// A stored Kitty image with its share of the byte limit and its last use on the access clock.
struct KittyGraphicsImage {
    KittyGraphicsPayload payload;
    std::int64_t byteSize = 0;
    std::uint64_t lastAccessTick = 0;
};

} // namespace kestrix
