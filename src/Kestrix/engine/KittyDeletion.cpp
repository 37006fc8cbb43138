/*
 * Carries out kitty graphics delete commands and the clean-up that follows them. A placement can
 * appear as an image attached to buffer lines, as a record in the graphics state, or as both, so
 * each selector supplies a test for either form. The common path sweeps line images first, then
 * erases matching records, and finally removes line images that belong to those records but were
 * not reached by the sweep. Image data is released separately, judged by which ids the remaining
 * images and records still use.
 */
#include "Kestrix/engine/KittyDeletion.h"

#include "Kestrix/engine/KittyGraphicsCommands.h"
#include "Kestrix/engine/KittyGraphicsControl.h"
#include "Kestrix/engine/Terminal.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <vector>

namespace kestrix {

namespace {

constexpr std::int64_t maxImageId = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t maxCacheLimit = 4294967296;

// Whether value lies in start ... start + max(count, 1) - 1, without forming the end.
bool inSpan(std::int64_t start, std::int64_t count, std::int64_t value) {
    // The first comparison guarantees a non-negative distance, and unsigned subtraction keeps it
    // exact for extreme values. With start 10 and count 3, value 12 gives 2 < 3 and matches, while
    // 13 gives 3 and does not. A count of 0 or less covers start alone.
    return value >= start && static_cast<std::uint64_t>(value) - static_cast<std::uint64_t>(start) <
                                 static_cast<std::uint64_t>(std::max<std::int64_t>(count, 1));
}

// Whether the span start ... start + max(count, 1) - 1 meets low ... high.
bool spanMeets(std::int64_t start, std::int64_t count, std::int64_t low, std::int64_t high) {
    // The span either starts inside the range or starts before it and reaches low. Start 5 with
    // count 4 meets 8 ... 20, because 8 - 5 is below 4; with count 3 it ends at 7 and misses.
    return start <= high && (start >= low || inSpan(start, count, low));
}

bool imageContains(const KittyPlacementImage& image, std::int64_t col, std::int64_t row) {
    return inSpan(image.kittyCol, image.kittyCols, col) &&
           inSpan(image.kittyRow, image.kittyRows, row);
}

bool recordContains(const KittyPlacementRecord& record, std::int64_t col, std::int64_t row) {
    return inSpan(record.col, record.cols, col) && inSpan(record.row, record.rows, row);
}

} // namespace

KittyDeletion::KittyDeletion(Terminal& terminal)
    : terminal_(terminal), state_(terminal.kittyGraphicsState) {}

void KittyDeletion::handleDelete(const KittyGraphicsControl& control) {
    // A command without a selector acts as 'a', which removes placements but keeps the image data.
    const char selector = control.deleteMode.value_or('a');
    const auto lower = static_cast<char>(std::tolower(static_cast<unsigned char>(selector)));
    // An upper-case selector also frees images left unused: 'I' deletes like 'i' and then cleans
    // up. Characters without case also set this flag, but they end in the default branch and
    // return before it is read.
    const bool frees = selector == std::toupper(static_cast<unsigned char>(selector));
    // Cell coordinates and ids beyond 32 bits match nothing; the bound keeps sums exact.
    const std::int64_t x = std::min(control.cropX, maxImageId);
    const std::int64_t y = std::min(control.cropY, maxImageId);
    const auto fail = [&](std::string_view message) {
        KittyGraphicsCommands::sendError(terminal_, control, message);
    };
    switch (lower) {
    case 'a':
        deleteVisibleOnScreen();
        break;
    case 'i':
        if (!control.imageId) {
            return fail("EINVAL: missing image id");
        }
        deleteByImageId(*control.imageId, control.placementId);
        break;
    case 'n':
        if (!control.imageNumber) {
            return fail("EINVAL: missing image number");
        }
        // An unknown image number is not an error: nothing is deleted, and an upper-case selector
        // still goes on to the clean-up.
        if (const auto found = state_.imageNumbers.find(*control.imageNumber);
            found != state_.imageNumbers.end()) {
            deleteByImageId(found->second, control.placementId);
        }
        break;
    case 'c': {
        const Buffer& buffer = terminal_.buffer();
        // The cursor position is zero-based, while deleteAtCell takes one-based cells as the
        // protocol sends them.
        deleteAtCell(buffer.x() + 1, buffer.y() + 1, std::nullopt);
        break;
    }
    case 'p':
    case 'q':
        if (x < 1 || y < 1) {
            return fail("EINVAL: missing cell position");
        }
        // Both selectors need a cell, but only 'q' also restricts the match to one z-index.
        deleteAtCell(x, y, lower == 'q' ? std::optional(control.zIndex) : std::nullopt);
        break;
    case 'x':
        if (x < 1) {
            return fail("EINVAL: missing column");
        }
        deleteInColumn(x);
        break;
    case 'y':
        if (y < 1) {
            return fail("EINVAL: missing row");
        }
        deleteInRow(y);
        break;
    case 'z':
        deleteWithZIndex(control.zIndex);
        break;
    case 'r':
        if (x < 1 || y < 1) {
            return fail("EINVAL: missing id range");
        }
        // Here x and y carry image ids, in either order: 9 and 4 delete ids 4 to 9. Both lie
        // between 1 and the 32-bit maximum at this point, so the casts lose nothing.
        deleteByImageIdRange(static_cast<std::uint32_t>(std::min(x, y)),
                             static_cast<std::uint32_t>(std::max(x, y)));
        break;
    default:
        return fail("EINVAL: unsupported delete");
    }
    // Reached only by accepted commands, since every failure has already returned. The clean-up
    // must follow the deletion, or the placements just removed would still count as users.
    if (frees) {
        cleanupUnusedImages();
    }
}

void KittyDeletion::deleteVisibleOnScreen() {
    const std::int64_t top = terminal_.buffer().yBase();
    const std::int64_t bottom = top + terminal_.rows() - 1;
    const std::int64_t right = terminal_.cols() - 1;
    // The image test accepts everything because the screen sweep already limits the lines. Records
    // are not tied to that sweep, so their rectangles are checked against the screen on both axes.
    deleteMatching(
        Sweep::screen, [](const KittyPlacementImage&) { return true; },
        [=](const KittyPlacementRecord& record) {
            return spanMeets(record.col, record.cols, 0, right) &&
                   spanMeets(record.row, record.rows, top, bottom);
        });
}

void KittyDeletion::deleteByImageId(std::uint32_t imageId,
                                    std::optional<std::uint32_t> placementId) {
    deleteMatching(
        Sweep::bothBuffers,
        [=](const KittyPlacementImage& image) {
            // Without a placement id, all placements of the image match.
            return image.kittyImageId == imageId &&
                   (!placementId || image.kittyPlacementId == placementId);
        },
        [=](const KittyPlacementRecord& record) {
            return record.imageId == imageId &&
                   (!placementId || record.placementId == *placementId);
        });
}

void KittyDeletion::deleteAtCell(std::int64_t col, std::int64_t row,
                                 std::optional<std::int64_t> zIndex) {
    const std::int64_t x = col - 1;
    const std::int64_t y = row - 1 + terminal_.buffer().yBase();
    deleteMatching(
        Sweep::activeBuffer,
        [=](const KittyPlacementImage& image) {
            return imageContains(image, x, y) && (!zIndex || image.kittyZIndex == *zIndex);
        },
        [=](const KittyPlacementRecord& record) {
            return recordContains(record, x, y) && (!zIndex || record.zIndex == *zIndex);
        });
}

void KittyDeletion::deleteInColumn(std::int64_t col) {
    deleteMatching(
        Sweep::activeBuffer,
        [=](const KittyPlacementImage& image) {
            return inSpan(image.kittyCol, image.kittyCols, col - 1);
        },
        [=](const KittyPlacementRecord& record) {
            return inSpan(record.col, record.cols, col - 1);
        });
}

void KittyDeletion::deleteInRow(std::int64_t row) {
    const std::int64_t y = row - 1 + terminal_.buffer().yBase();
    deleteMatching(
        Sweep::activeBuffer,
        [=](const KittyPlacementImage& image) {
            return inSpan(image.kittyRow, image.kittyRows, y);
        },
        [=](const KittyPlacementRecord& record) { return inSpan(record.row, record.rows, y); });
}

void KittyDeletion::deleteWithZIndex(std::int64_t zIndex) {
    deleteMatching(
        Sweep::bothBuffers,
        [=](const KittyPlacementImage& image) { return image.kittyZIndex == zIndex; },
        [=](const KittyPlacementRecord& record) { return record.zIndex == zIndex; });
}

void KittyDeletion::deleteByImageIdRange(std::uint32_t minId, std::uint32_t maxId) {
    deleteMatching(
        Sweep::bothBuffers,
        [=](const KittyPlacementImage& image) {
            // The id is optional on a line image, so its presence must be checked before it is
            // dereferenced; an image without one never matches a range.
            return image.kittyImageId && *image.kittyImageId >= minId &&
                   *image.kittyImageId <= maxId;
        },
        [=](const KittyPlacementRecord& record) {
            return record.imageId >= minId && record.imageId <= maxId;
        });
}

// Applies one deletion to both forms of a placement. The sweep selects which lines are searched,
// but the record test runs over all records, so a test that depends on position must contain its
// own limits.
void KittyDeletion::deleteMatching(Sweep sweep, const KittyLineImages::Test& imageTest,
                                   const RecordTest& recordTest) {
    Keys swept;
    Buffer& active = terminal_.buffer();
    if (sweep == Sweep::screen) {
        swept =
            removeLineImages(active, active.yBase(), active.yBase() + terminal_.rows(), imageTest);
    } else if (sweep == Sweep::activeBuffer) {
        swept = removeLineImages(active, 0, active.lines().count(), imageTest);
    } else {
        for (Buffer* buffer : {&terminal_.normalBuffer(), &terminal_.altBuffer()}) {
            // merge forms a union, so a key found in both buffers is kept once.
            swept.merge(removeLineImages(*buffer, 0, buffer->lines().count(), imageTest));
        }
    }
    removeRecordsBeyond(swept, recordTest);
}

void KittyDeletion::removeRecordsBeyond(const Keys& swept, const RecordTest& recordTest) {
    // Matching records are erased at once; the filter below only shortens the list of keys still
    // to be searched for. For example, an image attached above the screen but reaching into it is
    // missed by the screen sweep, yet its record matches, so it is removed by key.
    Keys rest = removeRecords(recordTest);
    std::erase_if(rest, [&swept](const KittyPlacementKey& key) { return swept.contains(key); });
    removeByKey(rest);
}

KittyDeletion::Keys KittyDeletion::removeLineImages(Buffer& buffer, int first, int end,
                                                    const KittyLineImages::Test& test) {
    KittyLineImages::Removal removal = KittyLineImages::removeImages(buffer, first, end, test);
    if (removal.changedLines && &buffer == &terminal_.buffer()) {
        const int top = removal.changedLines->first - buffer.yBase();
        const int bottom = removal.changedLines->second - buffer.yBase();
        if (bottom >= 0 && top < terminal_.rows()) {
            terminal_.updateLook(std::max(top, 0), std::min(bottom, terminal_.rows() - 1));
        }
    }
    // The keys are a member of a local object, so without the move they would be copied on return.
    return std::move(removal.keys);
}

KittyDeletion::Keys KittyDeletion::removeRecords(const RecordTest& test) {
    Keys keys;
    for (const auto& [key, record] : state_.placementsByKey) {
        if (test(record)) {
            keys.insert(key);
        }
    }
    // Erasing waits until the loop above has finished, because removing an entry while iterating
    // over it would invalidate the iterator.
    for (const KittyPlacementKey& key : keys) {
        state_.placementsByKey.erase(key);
    }
    return keys;
}

KittyDeletion::Keys KittyDeletion::removeByKey(const Keys& keys) {
    Keys removed;
    if (keys.empty()) {
        return removed;
    }
    const auto inKeys = [&keys](const KittyPlacementImage& image) {
        // An image that yields no key is kept, since it cannot be matched to a record.
        const auto key = KittyLineImages::keyOf(image);
        return key && keys.contains(*key);
    };
    for (Buffer* buffer : {&terminal_.normalBuffer(), &terminal_.altBuffer()}) {
        removed.merge(removeLineImages(*buffer, 0, buffer->lines().count(), inKeys));
    }
    return removed;
}

// An image counts as used if either buffer shows it or a record names it, so a record alone is
// enough to keep its data.
KittyGraphicsState::ImageIds KittyDeletion::collectUsedImageIds() {
    KittyGraphicsState::ImageIds used;
    KittyLineImages::collectUsedImageIds(terminal_.normalBuffer(), used);
    KittyLineImages::collectUsedImageIds(terminal_.altBuffer(), used);
    for (const auto& [key, record] : state_.placementsByKey) {
        used.insert(record.imageId);
    }
    return used;
}

void KittyDeletion::cleanupUnusedImages() {
    state_.removeUnusedImages(collectUsedImageIds());
}

void KittyDeletion::enforceCacheLimit() {
    // A negative option value becomes 0, so any stored bytes then exceed the limit; values above 4
    // GiB are cut to that.
    const std::int64_t limit =
        std::clamp<std::int64_t>(terminal_.options().kittyImageCacheLimitBytes, 0, maxCacheLimit);
    // Used ids are gathered only when the limit is exceeded, because that walks both buffers and
    // all records.
    if (state_.totalImageBytes > limit) {
        state_.evictToLimit(limit, collectUsedImageIds());
    }
}

void KittyDeletion::clearAll() {
    std::vector<Buffer*> buffers{&terminal_.buffer()};
    // With the alternate buffer active only its own lines are cleared; otherwise the lines of both
    // buffers are. The graphics state is emptied in either case.
    if (!terminal_.isCurrentBufferAlternate()) {
        buffers.push_back(&terminal_.altBuffer());
    }
    for (Buffer* buffer : buffers) {
        // hasAnyImages is asked again before each line, so the walk stops as soon as the last
        // image is gone.
        for (int i = 0; buffer->hasAnyImages() && i < buffer->lines().count(); ++i) {
            buffer->clearImagesFromLine(i);
        }
    }
    state_.clear();
    terminal_.updateLook(terminal_.buffer().scrollTop(), terminal_.buffer().scrollBottom());
}

void KittyDeletion::clearBuffer(Buffer& buffer, bool isAlternateBuffer) {
    const Keys swept = removeLineImages(buffer, 0, buffer.lines().count(),
                                        [](const KittyPlacementImage&) { return true; });
    // Records are chosen by the buffer they belong to, not by position, so those without a line
    // image in the sweep are dropped as well. Unused image data is then freed unconditionally,
    // unlike after a lower-case delete selector.
    removeRecordsBeyond(swept, [isAlternateBuffer](const KittyPlacementRecord& record) {
        return record.isAlternateBuffer == isAlternateBuffer;
    });
    cleanupUnusedImages();
}

} // namespace kestrix
