/*
 * Finds, moves and removes the images attached to buffer lines. Lookups walk the lines from the
 * top through forEachImage, while moving and removing go through takeImages, which splits one
 * line's list by a test. Nothing is kept between calls: the buffer's lines are the whole state,
 * and rows are indexes into them. Placement records are not touched here, so callers must bring
 * those in step themselves, using the returned positions or keys.
 */
#include "Kestrix/engine/KittyLineImages.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace kestrix {

namespace {

// Stands in for a line without a list, so that the loop in forEachImage can bind to a vector in
// both cases without copying one.
const std::vector<TerminalImagePtr> noImages;

// Gives null for an empty pointer, an image without Kitty fields and one whose fields are not
// marked Kitty, so callers need a single check.
const KittyPlacementImage* kittyFields(const TerminalImagePtr& image) {
    const KittyPlacementImage* fields = image ? std::as_const(*image).kittyPlacement() : nullptr;
    return fields != nullptr && fields->kittyIsKitty ? fields : nullptr;
}

// Takes the images that pass the test off one line, keeping the others in order.
std::vector<TerminalImagePtr> takeImages(Buffer& buffer, int index,
                                         const std::function<bool(const TerminalImagePtr&)>& test) {
    BufferLine& line = *buffer.lines()[index];
    std::vector<TerminalImagePtr> taken;
    if (!line.images) {
        return taken;
    }
    std::vector<TerminalImagePtr> kept;
    for (const TerminalImagePtr& image : *line.images) {
        (test(image) ? taken : kept).push_back(image);
    }
    if (taken.empty()) {
        return taken;
    }
    if (kept.empty()) {
        buffer.clearImagesFromLine(index);
    } else {
        *line.images = std::move(kept);
        // The list was replaced in place here, so the line's change counter has to be raised by
        // hand.
        ++line.generation;
    }
    return taken;
}

// Every image of every line, top line first, each line's images in order.
template <typename Visit> void forEachImage(Buffer& buffer, Visit visit) {
    CircularBufferLineList& lines = buffer.lines();
    // hasAnyImages is asked before each line, so a buffer without images costs no scan.
    for (int i = 0; buffer.hasAnyImages() && i < lines.count(); ++i) {
        const BufferLine& line = *lines[i];
        for (const TerminalImagePtr& image : line.images ? *line.images : noImages) {
            visit(i, image);
        }
    }
}

} // namespace

std::optional<KittyPlacementKey> KittyLineImages::keyOf(const KittyPlacementImage& fields) {
    if (!fields.kittyImageId || !fields.kittyPlacementId) {
        return std::nullopt;
    }
    return KittyPlacementKey{*fields.kittyImageId, *fields.kittyPlacementId};
}

void KittyLineImages::collectUsedImageIds(Buffer& buffer, std::unordered_set<std::uint32_t>& ids) {
    forEachImage(buffer, [&ids](int, const TerminalImagePtr& image) {
        const KittyPlacementImage* fields = std::as_const(*image).kittyPlacement();
        if (fields != nullptr && fields->kittyImageId) {
            ids.insert(*fields->kittyImageId);
        }
    });
}

KittyLineImages::Positions KittyLineImages::collectPlacementPositions(Buffer& buffer) {
    Positions positions;
    forEachImage(buffer, [&positions](int line, const TerminalImagePtr& image) {
        const KittyPlacementImage* fields = kittyFields(image);
        if (const auto key = fields != nullptr ? keyOf(*fields) : std::nullopt) {
            // try_emplace keeps the first entry for a key, and lines are visited from the top, so
            // later strips of the same placement do not overwrite its top row.
            positions.try_emplace(*key, Position{line, image->col()});
        }
    });
    return positions;
}

void KittyLineImages::movePlacementImages(Buffer& buffer, KittyPlacementKey key,
                                          std::int64_t deltaRow, std::int64_t newTopRow,
                                          std::int64_t newLeftCol) {
    const auto isOfKey = [key](const TerminalImagePtr& image) {
        const KittyPlacementImage* fields = kittyFields(image);
        return fields != nullptr && keyOf(*fields) == key;
    };
    std::vector<std::pair<TerminalImagePtr, std::int64_t>> moved;
    const int count = buffer.lines().count();
    for (int i = 0; buffer.hasAnyImages() && i < count; ++i) {
        for (TerminalImagePtr& image : takeImages(buffer, i, isOfKey)) {
            moved.emplace_back(std::move(image), i + deltaRow);
        }
    }
    for (const auto& [image, target] : moved) {
        if (target < 0 || target >= count) {
            continue;
        }
        KittyPlacementImage& fields = *image->kittyPlacement();
        // The image's own column is an int, so the value is clamped for it, while kittyCol keeps
        // the full 64-bit number.
        image->setCol(static_cast<int>(std::clamp<std::int64_t>(
            newLeftCol, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
        fields.kittyCol = newLeftCol;
        // Each strip gets the top row of the whole placement, not the line it is attached to.
        fields.kittyRow = newTopRow;
        buffer.attachImage(image, static_cast<int>(target));
    }
}

KittyLineImages::Removal KittyLineImages::removeImages(Buffer& buffer, int first, int end,
                                                       const Test& test) {
    Removal removal;
    first = std::max(first, 0);
    end = std::min(end, buffer.lines().count());
    const auto passes = [&test](const TerminalImagePtr& image) {
        const KittyPlacementImage* fields = kittyFields(image);
        return fields != nullptr && test(*fields);
    };
    for (int i = first; buffer.hasAnyImages() && i < end; ++i) {
        const std::vector<TerminalImagePtr> taken = takeImages(buffer, i, passes);
        if (taken.empty()) {
            continue;
        }
        for (const TerminalImagePtr& image : taken) {
            // An image lacking either id is still removed; it just adds no key.
            if (const auto key = keyOf(*std::as_const(*image).kittyPlacement())) {
                removal.keys.insert(*key);
            }
        }
        removal.changedLines = {removal.changedLines ? removal.changedLines->first : i, i};
    }
    return removal;
}

} // namespace kestrix
