#pragma once

#include "Kestrix/buffer/Buffer.h"
#include "Kestrix/engine/KittyPlacementKey.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kestrix {

// Kitty placement images on a buffer's lines, addressed by line index (0 = oldest line kept).
// Images without Kitty fields (Sixel) are passed over.
class KittyLineImages {
public:
    struct Position {
        std::int64_t row = 0;
        std::int64_t col = 0;
        friend bool operator==(const Position&, const Position&) = default;
    };
    using Positions = std::unordered_map<KittyPlacementKey, Position>;
    using Keys = std::unordered_set<KittyPlacementKey>;
    using Test = std::function<bool(const KittyPlacementImage&)>;

    struct Removal {
        Keys keys;
        // Lowest and highest line that lost an image.
        std::optional<std::pair<int, int>> changedLines;
    };

    // The image ids of every line image with Kitty fields, whether or not it is marked Kitty.
    static void collectUsedImageIds(Buffer& buffer, std::unordered_set<std::uint32_t>& ids);
    // The top-most occurrence of each placement, the earliest image on that line winning.
    static Positions collectPlacementPositions(Buffer& buffer);
    // Re-attaches the placement's images deltaRow lines lower, dropping those that leave the
    // buffer.
    static void movePlacementImages(Buffer& buffer, KittyPlacementKey key, std::int64_t deltaRow,
                                    std::int64_t newTopRow, std::int64_t newLeftCol);
    // Takes the Kitty images that pass the test off lines [first, end), clamped to the buffer.
    static Removal removeImages(Buffer& buffer, int first, int end, const Test& test);
    // The placement key of a Kitty image that has both ids.
    static std::optional<KittyPlacementKey> keyOf(const KittyPlacementImage& fields);
};

} // namespace kestrix
