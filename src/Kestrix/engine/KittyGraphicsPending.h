#pragma once

#include "Kestrix/engine/KittyGraphicsControl.h"

#include <cstdint>
#include <vector>

namespace kestrix {

// A chunked Kitty transfer in progress: the first chunk's control and the base64 text so far.
struct KittyGraphicsPending {
    KittyGraphicsControl control;
    std::vector<std::uint8_t> base64Payload;
};

} // namespace kestrix
