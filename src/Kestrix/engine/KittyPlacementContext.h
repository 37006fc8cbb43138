#pragma once

#include "Kestrix/engine/ImageSizeRequest.h"

#include <cstdint>
#include <optional>

namespace kestrix {

// The parameters of the Kitty placement a delegate is creating; the terminal exposes it only
// for the duration of that call.
struct KittyPlacementContext {
    std::optional<std::uint32_t> imageId;
    std::optional<std::uint32_t> imageNumber;
    std::optional<std::uint32_t> placementId;
    std::optional<std::uint32_t> parentImageId;
    std::optional<std::uint32_t> parentPlacementId;
    std::int64_t parentOffsetH = 0;
    std::int64_t parentOffsetV = 0;
    std::int64_t zIndex = 0;
    ImageSizeRequest widthRequest;
    ImageSizeRequest heightRequest;
    bool preserveAspectRatio = false;
    std::int64_t cursorPolicy = 0;
    bool isRelative = false;
    std::int64_t pixelOffsetX = 0;
    std::int64_t pixelOffsetY = 0;
};

} // namespace kestrix
