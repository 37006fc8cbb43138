#pragma once

#include "Kestrix/engine/KittyGraphicsState.h"

#include <cstddef>
#include <cstdint>

namespace kestrix {

// What the row cache depends on in the Kitty graphics state: any new or removed image or
// placement changes it.
struct KittyCacheStamp {
    std::size_t imagesCount = 0;
    std::size_t placementsCount = 0;
    std::uint32_t nextImageId = 0;
    std::uint32_t nextPlacementId = 0;
    static KittyCacheStamp of(const KittyGraphicsState& kitty) {
        return {kitty.imagesById.size(), kitty.placementsByKey.size(), kitty.nextImageId,
                kitty.nextPlacementId};
    }
    bool operator==(const KittyCacheStamp&) const = default;
};

} // namespace kestrix
