#pragma once

#include "Kestrix/engine/KittyGraphicsState.h"
#include "Kestrix/engine/KittyLineImages.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrix {

class Terminal;
struct KittyGraphicsControl;

// Removes Kitty placements and images: the delete selectors, buffer clears, the full clear,
// unused-image cleanup and the byte limit.
class KittyDeletion {
public:
    using Keys = KittyLineImages::Keys;
    using RecordTest = std::function<bool(const KittyPlacementRecord&)>;

    explicit KittyDeletion(Terminal& terminal);

    void handleDelete(const KittyGraphicsControl& control);

    // Image ids that a line image of either buffer or a record still uses.
    KittyGraphicsState::ImageIds collectUsedImageIds();
    void cleanupUnusedImages();
    void enforceCacheLimit();
    // Every image of the active buffer's lines (and of the alternate buffer's), the store and
    // the records.
    void clearAll();
    // The Kitty placements of one buffer, then the images nothing uses any more.
    void clearBuffer(Buffer& buffer, bool isAlternateBuffer);

    // Line sweep over [first, end) that marks changed screen rows for redraw.
    Keys removeLineImages(Buffer& buffer, int first, int end, const KittyLineImages::Test& test);

private:
    void deleteVisibleOnScreen();
    void deleteByImageId(std::uint32_t imageId, std::optional<std::uint32_t> placementId);
    void deleteAtCell(std::int64_t col, std::int64_t row, std::optional<std::int64_t> zIndex);
    void deleteInColumn(std::int64_t col);
    void deleteInRow(std::int64_t row);
    void deleteWithZIndex(std::int64_t zIndex);
    void deleteByImageIdRange(std::uint32_t minId, std::uint32_t maxId);

    enum class Sweep : std::uint8_t { screen, activeBuffer, bothBuffers };

    // One selector: sweep the lines, scan the records, then drop the line images of records
    // the sweep missed.
    void deleteMatching(Sweep sweep, const KittyLineImages::Test& imageTest,
                        const RecordTest& recordTest);
    void removeRecordsBeyond(const Keys& swept, const RecordTest& recordTest);
    Keys removeRecords(const RecordTest& test);
    Keys removeByKey(const Keys& keys);

    Terminal& terminal_;
    KittyGraphicsState& state_;
};

} // namespace kestrix
