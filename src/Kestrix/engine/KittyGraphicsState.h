#pragma once

#include "Kestrix/engine/KittyGraphicsImage.h"
#include "Kestrix/engine/KittyGraphicsPending.h"
#include "Kestrix/engine/KittyPlacementKey.h"
#include "Kestrix/engine/KittyPlacementRecord.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kestrix {

// One terminal's Kitty graphics store: images by id, image numbers, placement records of both
// buffers, the byte total and the access clock that orders evictions.
class KittyGraphicsState {
public:
    using ImageIds = std::unordered_set<std::uint32_t>;

    std::unordered_map<std::uint32_t, KittyGraphicsImage> imagesById;
    std::unordered_map<std::uint32_t, std::uint32_t> imageNumbers;
    std::uint32_t nextImageId = 1;
    std::uint32_t nextPlacementId = 1;
    std::optional<KittyGraphicsPending> pending;
    std::unordered_map<KittyPlacementKey, KittyPlacementRecord> placementsByKey;
    std::int64_t totalImageBytes = 0;
    std::uint64_t nextImageAccessTick = 1;

    // Stores (or replaces) an image; placements of a replaced image keep their old pixels.
    void store(KittyGraphicsPayload payload, std::uint32_t imageId,
               std::optional<std::uint32_t> imageNumber);
    // The stored image after moving it to the front of the access clock, or null.
    const KittyGraphicsImage* touch(std::uint32_t imageId);
    std::uint32_t allocateImageId();
    std::uint32_t allocatePlacementId();

    void removeImage(std::uint32_t imageId);
    void removeImageNumbers(std::uint32_t imageId);
    void removeUnusedImages(const ImageIds& used);
    // Evicts least recently used images, unused ones first, until the total fits the limit.
    void evictToLimit(std::int64_t limit, const ImageIds& used);
    // Drops images, numbers and records; id counters and an open transfer stay.
    void clear();

private:
    void subtractBytes(std::int64_t bytes);
    std::uint64_t tick() { return nextImageAccessTick++; }
};

} // namespace kestrix
