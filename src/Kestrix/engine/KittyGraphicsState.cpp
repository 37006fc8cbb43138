/*
 * Keeps stored images within a byte budget as they are added, replaced, read and dropped. store
 * and touch stamp an image from one rising counter, and evictToLimit sorts by those stamps to
 * remove the oldest first. Single removals go through removeImage, which takes the bytes off the
 * total and the image numbers out of their map, so the three stay in step.
 */
#include "Kestrix/engine/KittyGraphicsState.h"

#include "Kestrix/engine/Fnv1a.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrix {

void KittyGraphicsState::store(KittyGraphicsPayload payload, std::uint32_t imageId,
                               std::optional<std::uint32_t> imageNumber) {
    // Size and hash are taken before the payload is moved into the map, which would leave nothing
    // to measure.
    const std::int64_t byteSize = payload.byteSize();
    const std::uint64_t accessTick = tick();
    const auto contentHash = fnv1a<std::uint64_t>(payload.bytes.data(), payload.bytes.size());
    if (const auto old = imagesById.find(imageId); old != imagesById.end()) {
        // The old bytes come off first: replacing a 100-byte image with a 300-byte one raises the
        // total by 200.
        subtractBytes(old->second.byteSize);
    }
    imagesById.insert_or_assign(
        imageId, KittyGraphicsImage{std::move(payload), byteSize, accessTick, contentHash});
    totalImageBytes += byteSize;
    if (imageNumber) {
        imageNumbers.insert_or_assign(*imageNumber, imageId);
    }
}

const KittyGraphicsImage* KittyGraphicsState::touch(std::uint32_t imageId) {
    const auto found = imagesById.find(imageId);
    if (found == imagesById.end()) {
        return nullptr;
    }
    found->second.lastAccessTick = tick();
    return &found->second;
}

std::uint32_t KittyGraphicsState::allocateImageId() {
    return nextImageId++;
}

std::uint32_t KittyGraphicsState::allocatePlacementId() {
    // Skips 0 when the 32-bit counter wraps, so no placement is given id 0.
    if (nextPlacementId == 0) {
        nextPlacementId = 1;
    }
    return nextPlacementId++;
}

void KittyGraphicsState::removeImage(std::uint32_t imageId) {
    const auto found = imagesById.find(imageId);
    if (found == imagesById.end()) {
        return;
    }
    subtractBytes(found->second.byteSize);
    imagesById.erase(found);
    removeImageNumbers(imageId);
}

void KittyGraphicsState::removeImageNumbers(std::uint32_t imageId) {
    std::erase_if(imageNumbers, [imageId](const auto& entry) { return entry.second == imageId; });
}

void KittyGraphicsState::removeUnusedImages(const ImageIds& used) {
    // Ids are collected first because removeImage erases from the map, which would invalidate the
    // iterator of a loop over it.
    std::vector<std::uint32_t> unused;
    for (const auto& [id, image] : imagesById) {
        if (!used.contains(id)) {
            unused.push_back(id);
        }
    }
    for (const std::uint32_t id : unused) {
        removeImage(id);
    }
}

void KittyGraphicsState::evictToLimit(std::int64_t limit, const ImageIds& used) {
    if (totalImageBytes <= limit) {
        return;
    }
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byAge;
    byAge.reserve(imagesById.size());
    for (const auto& [id, image] : imagesById) {
        byAge.emplace_back(image.lastAccessTick, id);
    }
    std::sort(byAge.begin(), byAge.end());
    // The first pass spares used images; the second takes them too if the total is still above the
    // limit. Ids already removed are ignored by removeImage.
    for (const bool unusedOnly : {true, false}) {
        for (const auto& [accessTick, id] : byAge) {
            if (totalImageBytes <= limit) {
                return;
            }
            if (!unusedOnly || !used.contains(id)) {
                removeImage(id);
            }
        }
    }
}

void KittyGraphicsState::clear() {
    imagesById.clear();
    imageNumbers.clear();
    placementsByKey.clear();
    nextImageAccessTick = 1;
    totalImageBytes = 0;
}

void KittyGraphicsState::subtractBytes(std::int64_t bytes) {
    totalImageBytes = std::max<std::int64_t>(0, totalImageBytes - bytes);
}

} // namespace kestrix
