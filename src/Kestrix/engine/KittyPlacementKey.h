#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kestrix {

// Names one Kitty placement: the image it shows and its placement id.
struct KittyPlacementKey {
    std::uint32_t imageId = 0;
    std::uint32_t placementId = 0;

    friend bool operator==(const KittyPlacementKey&, const KittyPlacementKey&) = default;
};

} // namespace kestrix

template <> struct std::hash<kestrix::KittyPlacementKey> {
    std::size_t operator()(const kestrix::KittyPlacementKey& key) const noexcept {
        return std::hash<std::uint64_t>{}(std::uint64_t{key.imageId} << 32 | key.placementId);
    }
};
