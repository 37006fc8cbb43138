#pragma once

#include "Kestrix/engine/KittyGraphicsControl.h"
#include "Kestrix/engine/KittyGraphicsPayload.h"
#include "Kestrix/engine/KittyLineImages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace kestrix {

class Terminal;
class KittyGraphicsState;
struct KittyPlacementRecord;

// Stores Kitty images and places them: normal placements through the delegate, virtual ones
// as records only, placements relative to a parent, and the cursor movement afterwards.
class KittyPlacements {
public:
    using Position = KittyLineImages::Position;

    struct Origin {
        std::optional<std::int64_t> col;
        std::optional<std::int64_t> row;
        bool isRelative = false;
        std::optional<std::string> error;
    };

    explicit KittyPlacements(Terminal& terminal);

    // Stores the image and then holds the store to its byte limit.
    void store(KittyGraphicsPayload payload, std::uint32_t imageId,
               std::optional<std::uint32_t> imageNumber);
    // False after sending its own error reply.
    bool display(const KittyGraphicsPayload& payload, const KittyGraphicsControl& control,
                 std::optional<std::uint32_t> imageId, std::optional<std::uint32_t> imageNumber);
    void removePlacement(std::uint32_t imageId, std::uint32_t placementId);

    Origin resolveOrigin(const KittyGraphicsControl& control);
    // Moves records and line images of relative placements after their parents; run after a
    // scroll of a buffer with images.
    void updateRelativePlacementsForCurrentBuffer();

private:
    using Resolved = std::unordered_map<KittyPlacementKey, Position>;
    using Visiting = std::unordered_set<KittyPlacementKey>;

    bool displayVirtual(const KittyGraphicsControl& control, std::optional<std::uint32_t> imageId);
    std::pair<std::int64_t, std::int64_t> pixelOffsets(const KittyGraphicsControl& control);
    void placeAtCursor(const KittyGraphicsPayload& image, const KittyGraphicsControl& control);
    void moveCursorAfter(const KittyGraphicsPayload& image, const KittyGraphicsControl& control,
                         std::pair<std::int64_t, std::int64_t> offsets, Position base);
    std::optional<Position> resolvePosition(KittyPlacementKey key,
                                            const KittyLineImages::Positions& positions,
                                            Resolved& resolved, Visiting& visiting);
    // The record of the key when it belongs to the active buffer.
    KittyPlacementRecord* activeRecord(KittyPlacementKey key);

    Terminal& terminal_;
    KittyGraphicsState& state_;
};

} // namespace kestrix
