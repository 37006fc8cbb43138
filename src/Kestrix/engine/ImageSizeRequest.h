#pragma once

#include <cstdint>

namespace kestrix {

// The requested width or height of an inline image.
struct ImageSizeRequest {
    enum class Kind : uint8_t { cells, pixels, percent, automatic };
    Kind kind = Kind::automatic;
    int value = 0;

    friend bool operator==(const ImageSizeRequest&, const ImageSizeRequest&) = default;
};

} // namespace kestrix
