/*
 * Puts stored images on the screen and keeps the placements that hang off a parent in step with
 * it. A display request either becomes a record alone (virtual) or runs through origin, crop and
 * pixel offsets, then has the delegate create the image at the cursor, with the parameters exposed
 * in terminal_.kittyPlacementContext meanwhile. Parent chains are resolved from records in the
 * graphics state together with the positions of images on the lines. Rows in records and positions
 * are buffer line indexes, whereas the cursor's y is relative to yBase, so the two are converted
 * at each crossing.
 */
#include "Kestrix/engine/KittyPlacements.h"

#include "Kestrix/engine/KittyDeletion.h"
#include "Kestrix/engine/KittyGraphicsCommands.h"
#include "Kestrix/engine/KittyPng.h"
#include "Kestrix/engine/Terminal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace kestrix {

namespace {

// Carries either the cut image or the error text to send back, never both.
struct Crop {
    std::optional<KittyGraphicsPayload> image;
    std::optional<std::string> error;
};

bool cropRequested(const KittyGraphicsControl& control) {
    return control.cropX != 0 || control.cropY != 0 || control.cropWidth != 0 ||
           control.cropHeight != 0;
}

// The source rectangle of x, y, w and h, clamped to the image.
Crop crop(const KittyGraphicsPayload& payload, const KittyGraphicsControl& control) {
    // Rows are cut bytewise at four bytes per pixel, so a PNG has to be decoded first.
    std::optional<KittyGraphicsPayload> decoded;
    if (payload.isPng()) {
        decoded = KittyPng::decodeToRgba(payload.bytes);
        if (!decoded) {
            return {std::nullopt, "ENOTSUP: cannot crop png"};
        }
    }
    const KittyGraphicsPayload& rgba = decoded ? *decoded : payload;
    const std::int64_t width = rgba.width;
    const std::int64_t height = rgba.height;
    const std::int64_t x0 = std::clamp<std::int64_t>(control.cropX, 0, width);
    const std::int64_t y0 = std::clamp<std::int64_t>(control.cropY, 0, height);
    // A width below 1 means up to the right edge. In an image 100 wide, x = 80 with w = 50 gives
    // min(50, 20) = 20; the height follows the same rule.
    const std::int64_t cw =
        control.cropWidth >= 1 ? std::min(control.cropWidth, width - x0) : width - x0;
    const std::int64_t ch =
        control.cropHeight >= 1 ? std::min(control.cropHeight, height - y0) : height - y0;
    if (x0 == 0 && y0 == 0 && cw == width && ch == height) {
        return {rgba, std::nullopt};
    }
    // Reached, for example, when x lies at or past the right edge, which leaves a width of 0.
    if (cw < 1 || ch < 1) {
        return {std::nullopt, "EINVAL: bad crop"};
    }
    std::vector<std::uint8_t> pixels(static_cast<size_t>(cw * ch * 4));
    for (std::int64_t k = 0; k < ch; ++k) {
        // With a source width of 10, x0 = 2 and y0 = 1, the first row is read from byte (1 * 10 +
        // 2) * 4 = 48.
        std::memcpy(&pixels[static_cast<size_t>(k * cw * 4)],
                    &rgba.bytes[static_cast<size_t>(((y0 + k) * width + x0) * 4)],
                    static_cast<size_t>(cw * 4));
    }
    return {
        KittyGraphicsPayload::rgba(std::move(pixels), static_cast<int>(cw), static_cast<int>(ch)),
        std::nullopt};
}

ImageSizeRequest cellsOrAuto(std::int64_t count) {
    if (count >= 1) {
        return {ImageSizeRequest::Kind::cells, static_cast<int>(count)};
    }
    return {};
}

// Saturates at the int limits instead of wrapping, so a huge cell count cannot turn into a
// negative position.
int toInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Raw payloads carry their size; for a PNG it is read from the bytes and may be absent.
std::optional<std::pair<int, int>> pixelSizeOf(const KittyGraphicsPayload& image) {
    if (!image.isPng()) {
        return std::pair<int, int>(image.width, image.height);
    }
    return KittyPng::pixelSize(image.bytes);
}

} // namespace

KittyPlacements::KittyPlacements(Terminal& terminal)
    : terminal_(terminal), state_(terminal.kittyGraphicsState) {}

void KittyPlacements::store(KittyGraphicsPayload payload, std::uint32_t imageId,
                            std::optional<std::uint32_t> imageNumber) {
    state_.store(std::move(payload), imageId, imageNumber);
    // Runs after the store, so that the new image is already part of what the limit is checked
    // against.
    KittyDeletion(terminal_).enforceCacheLimit();
}

// Returns false exactly when an error has been sent to the program. A missing delegate is no
// error: nothing is drawn and the result is still true.
bool KittyPlacements::display(const KittyGraphicsPayload& payload,
                              const KittyGraphicsControl& control,
                              std::optional<std::uint32_t> imageId,
                              std::optional<std::uint32_t> imageNumber) {
    if (control.unicodePlaceholder == 1) {
        return displayVirtual(control, imageId);
    }
    // The origin and the crop are settled before anything is changed, so a failure in either
    // leaves the old placement and the cursor as they were.
    const Origin origin = resolveOrigin(control);
    if (origin.error) {
        KittyGraphicsCommands::sendError(terminal_, control, *origin.error);
        return false;
    }
    std::optional<KittyGraphicsPayload> cropped;
    if (cropRequested(control)) {
        Crop result = crop(payload, control);
        if (result.error) {
            KittyGraphicsCommands::sendError(terminal_, control, *result.error);
            return false;
        }
        cropped = std::move(result.image);
    }
    const KittyGraphicsPayload& image = cropped ? *cropped : payload;
    const auto offsets = pixelOffsets(control);

    KittyPlacementContext context;
    // The id passed by the caller wins over the one in the control data; the same goes for the
    // number.
    context.imageId = imageId ? imageId : control.imageId;
    context.imageNumber = imageNumber ? imageNumber : control.imageNumber;
    context.placementId = control.placementId;
    context.parentImageId = control.parentImageId;
    context.parentPlacementId = control.parentPlacementId;
    context.parentOffsetH = control.offsetH;
    context.parentOffsetV = control.offsetV;
    context.zIndex = control.zIndex;
    context.widthRequest = cellsOrAuto(control.columns);
    context.heightRequest = cellsOrAuto(control.rows);
    // With both columns and rows given the image may be stretched to that box; with either at 0
    // its proportions are kept.
    context.preserveAspectRatio = control.columns == 0 || control.rows == 0;
    context.cursorPolicy = control.cursorPolicy;
    context.isRelative = origin.isRelative;
    context.pixelOffsetX = offsets.first;
    context.pixelOffsetY = offsets.second;
    // Must be set before the delegate is called and reset on each way out after this point, since
    // it describes this one placement.
    terminal_.kittyPlacementContext = context;

    Buffer& buffer = terminal_.buffer();
    const int savedX = buffer.x();
    const int savedY = buffer.y();
    // Showing the same image id and placement id again replaces the earlier placement, so its
    // images have to go before the new one is created.
    if (imageId && control.placementId) {
        removePlacement(*imageId, *control.placementId);
    }
    if (origin.col && origin.row) {
        const std::int64_t screenRow = *origin.row - buffer.yBase();
        // Rows below the screen are refused too: the image would land outside the buffer.
        if (screenRow < 0 || screenRow >= terminal_.rows()) {
            terminal_.kittyPlacementContext.reset();
            KittyGraphicsCommands::sendError(terminal_, control, "EINVAL: placement out of range");
            return false;
        }
        buffer.setY(static_cast<int>(screenRow));
        buffer.setX(
            static_cast<int>(std::clamp<std::int64_t>(*origin.col, 0, terminal_.cols() - 1)));
    }
    // Taken after the cursor has gone to the origin and before the delegate runs, which may move
    // the cursor or scroll. The row is a line index, so it does not depend on a later yBase.
    const Position base{buffer.y() + buffer.yBase(), buffer.x()};
    placeAtCursor(image, control);
    // A relative placement never moves the cursor, whatever cursor policy it asks for; the jump to
    // the parent's position is undone here.
    if (origin.isRelative || control.cursorPolicy == 1) {
        terminal_.buffer().setX(savedX);
        terminal_.buffer().setY(savedY);
    } else {
        moveCursorAfter(image, control, offsets, base);
    }
    terminal_.kittyPlacementContext.reset();
    return true;
}

void KittyPlacements::placeAtCursor(const KittyGraphicsPayload& image,
                                    const KittyGraphicsControl& control) {
    TerminalDelegate* const delegate = terminal_.delegate();
    if (delegate == nullptr) {
        return;
    }
    if (image.isPng()) {
        delegate->createImage(terminal_, image.bytes, cellsOrAuto(control.columns),
                              cellsOrAuto(control.rows), control.columns == 0 || control.rows == 0);
    } else {
        // The pixels go out as a copy, which leaves the payload untouched. This call has no size
        // arguments, so the requested cells reach the delegate through the placement context
        // alone.
        std::vector<std::uint8_t> pixels = image.bytes;
        delegate->createImageFromBitmap(terminal_, pixels, image.width, image.height);
    }
}

// Records the placement without drawing: no delegate call is made and the cursor stays put.
// Placeholder cells refer to the record through its image and placement ids.
bool KittyPlacements::displayVirtual(const KittyGraphicsControl& control,
                                     std::optional<std::uint32_t> imageId) {
    if (control.parentImageId || control.parentPlacementId) {
        KittyGraphicsCommands::sendError(terminal_, control,
                                         "EINVAL: virtual placement cannot refer to parent");
        return false;
    }
    // Without an image id there is no key to file a record under, so the request succeeds with no
    // effect.
    if (!imageId) {
        return true;
    }
    const std::uint32_t placementId = control.placementId.value_or(state_.allocatePlacementId());
    // Also takes away line images under this key, so an ordinary placement that becomes virtual
    // leaves no picture behind.
    removePlacement(*imageId, placementId);
    const Buffer& buffer = terminal_.buffer();
    const auto [offsetX, offsetY] = pixelOffsets(control);
    KittyPlacementRecord record;
    record.imageId = *imageId;
    record.placementId = placementId;
    record.pixelOffsetX = offsetX;
    record.pixelOffsetY = offsetY;
    record.col = buffer.x();
    record.row = buffer.y() + buffer.yBase();
    record.cols = std::max<std::int64_t>(control.columns, 0);
    record.rows = std::max<std::int64_t>(control.rows, 0);
    record.zIndex = control.zIndex;
    record.isVirtual = true;
    record.isAlternateBuffer = terminal_.isCurrentBufferAlternate();
    state_.placementsByKey.insert_or_assign(KittyPlacementKey{*imageId, placementId}, record);
    return true;
}

// Negative offsets become 0, and a known cell size caps them so that the image still starts inside
// its first cell: with cells 8 pixels wide, an offset of 10 becomes 7.
std::pair<std::int64_t, std::int64_t>
KittyPlacements::pixelOffsets(const KittyGraphicsControl& control) {
    if (control.pixelOffsetX < 1 && control.pixelOffsetY < 1) {
        return {0, 0};
    }
    std::int64_t x = std::max<std::int64_t>(control.pixelOffsetX, 0);
    std::int64_t y = std::max<std::int64_t>(control.pixelOffsetY, 0);
    TerminalDelegate* const delegate = terminal_.delegate();
    if (const auto cell = delegate ? delegate->cellSizeInPixels(terminal_) : std::nullopt) {
        x = std::min<std::int64_t>(x, std::max(cell->first - 1, 0));
        y = std::min<std::int64_t>(y, std::max(cell->second - 1, 0));
    }
    return {x, y};
}

void KittyPlacements::moveCursorAfter(const KittyGraphicsPayload& image,
                                      const KittyGraphicsControl& control,
                                      std::pair<std::int64_t, std::int64_t> offsets,
                                      Position base) {
    TerminalDelegate* const delegate = terminal_.delegate();
    const auto cell = delegate ? delegate->cellSizeInPixels(terminal_) : std::nullopt;
    std::int64_t cols = control.columns;
    std::int64_t rows = control.rows;
    // With both counts given, the cell and pixel sizes are not needed. Otherwise a missing size
    // means the extent cannot be worked out, and the cursor stays where the delegate left it.
    if (cols < 1 || rows < 1) {
        const auto pixels = pixelSizeOf(image);
        if (!cell || !pixels || cell->first < 1 || cell->second < 1 || pixels->first < 1 ||
            pixels->second < 1) {
            return;
        }
        const double cellWidth = cell->first;
        const double cellHeight = cell->second;
        const double aspect = static_cast<double>(pixels->first) / pixels->second;
        double width = cols >= 1 ? static_cast<double>(cols) * cellWidth : pixels->first;
        double height = rows >= 1 ? static_cast<double>(rows) * cellHeight : pixels->second;
        const bool preserve = control.columns == 0 || control.rows == 0;
        // The missing side follows the given one. A 200 by 100 image shown 10 columns wide in 10
        // by 20 cells is 100 pixels wide and 100 / 2 = 50 high, which takes ceil(50 / 20) = 3
        // rows. With neither side given, the image's own pixel size stands.
        if (preserve && rows >= 1 && cols < 1) {
            width = height * aspect;
        } else if (preserve && cols >= 1 && rows < 1) {
            height = width / aspect;
        }
        // The offset shifts the image to the right and may push it into one more column, so it
        // counts towards the width.
        cols = std::max<std::int64_t>(
            1, static_cast<std::int64_t>(
                   std::ceil((width + static_cast<double>(offsets.first)) / cellWidth)));
        rows = std::max<std::int64_t>(
            1, static_cast<std::int64_t>(
                   std::ceil((height + static_cast<double>(offsets.second)) / cellHeight)));
    }
    Buffer& buffer = terminal_.buffer();
    if (cell) {
        const std::int64_t x = base.col + cols;
        // yBase is read now rather than before drawing, so scrolling by the delegate is accounted
        // for: base row 105 plus 3 rows with yBase 102 gives screen row 6.
        const std::int64_t y = base.row + rows - buffer.yBase();
        if (x >= 0) {
            buffer.setX(toInt(x));
        }
        if (y >= 0) {
            buffer.setY(toInt(y));
        }
    } else {
        // Without a cell size the cursor goes back to the start and is stepped down row by row
        // with the terminal's index command, which scrolls at the bottom margin.
        buffer.setX(toInt(base.col));
        buffer.setY(toInt(base.row - buffer.yBase()));
        for (std::int64_t i = 0; i < rows; ++i) {
            terminal_.cmdIndex();
        }
        terminal_.buffer().setX(toInt(base.col + cols));
    }
    // The column set above may lie past the right edge, such as 78 + 5 = 83 on an 80-column
    // screen, so the cursor is restricted last.
    terminal_.restrictCursor(true);
}

// Searches both buffers, because the key alone does not tell which one holds the images.
void KittyPlacements::removePlacement(std::uint32_t imageId, std::uint32_t placementId) {
    const KittyPlacementKey key{imageId, placementId};
    KittyDeletion deletion(terminal_);
    const auto test = [key](const KittyPlacementImage& image) {
        // An image lacking one of the ids yields no key and so never equals this one.
        return KittyLineImages::keyOf(image) == key;
    };
    KittyLineImages::Keys found;
    for (Buffer* buffer : {&terminal_.normalBuffer(), &terminal_.altBuffer()}) {
        found.merge(deletion.removeLineImages(*buffer, 0, buffer->lines().count(), test));
    }
    for (const KittyPlacementKey& each : found) {
        state_.placementsByKey.erase(each);
    }
    // Needed even when no line image was found, as with a virtual placement, which exists as a
    // record alone.
    state_.placementsByKey.erase(key);
}

// No parent gives an empty origin, meaning the cursor position is used; naming just one of the two
// parent ids counts as no parent. A failed lookup carries an error, and otherwise the result is
// the parent's position plus the offsets.
KittyPlacements::Origin KittyPlacements::resolveOrigin(const KittyGraphicsControl& control) {
    if (!control.parentImageId || !control.parentPlacementId) {
        return {};
    }
    const KittyPlacementKey parent{*control.parentImageId, *control.parentPlacementId};
    const auto record = state_.placementsByKey.find(parent);
    if (record == state_.placementsByKey.end()) {
        return {std::nullopt, std::nullopt, true, "ENOPARENT: parent placement not found"};
    }
    // A row is meaningful only in its own buffer, so a parent in the other one cannot anchor this
    // placement.
    if (record->second.isAlternateBuffer != terminal_.isCurrentBufferAlternate()) {
        return {std::nullopt, std::nullopt, true,
                "ENOPARENT: parent placement not in current buffer"};
    }
    const auto positions = KittyLineImages::collectPlacementPositions(terminal_.buffer());
    Resolved resolved;
    Visiting visiting;
    const auto position = resolvePosition(parent, positions, resolved, visiting);
    if (!position) {
        return {std::nullopt, std::nullopt, true, "ENOPARENT: parent placement not found"};
    }
    return {position->col + control.offsetH, position->row + control.offsetV, true, std::nullopt};
}

// The pointer leads into the placement map, so it must not be kept across an erase of that entry.
KittyPlacementRecord* KittyPlacements::activeRecord(KittyPlacementKey key) {
    const auto found = state_.placementsByKey.find(key);
    if (found == state_.placementsByKey.end() ||
        found->second.isAlternateBuffer != terminal_.isCurrentBufferAlternate()) {
        return nullptr;
    }
    return &found->second;
}

// Walks up the parent chain (iteratively, so that a long chain cannot exhaust the stack), then
// resolves each link on the way down from the first known position.
std::optional<KittyPlacements::Position>
KittyPlacements::resolvePosition(KittyPlacementKey key, const KittyLineImages::Positions& positions,
                                 Resolved& resolved, Visiting& visiting) {
    std::vector<KittyPlacementKey> chain;
    std::optional<Position> position;
    KittyPlacementKey current = key;
    while (true) {
        // A position worked out earlier ends the climb, so chains that share ancestors do not walk
        // them again.
        if (const auto known = resolved.find(current); known != resolved.end()) {
            position = known->second;
            break;
        }
        const KittyPlacementRecord* record = activeRecord(current);
        // A missing ancestor, or a loop such as A to B and back to A, ends the climb with no
        // position, which leaves the whole chain unresolved.
        if (record == nullptr || visiting.contains(current)) {
            break;
        }
        visiting.insert(current);
        chain.push_back(current);
        if (!record->hasParent()) {
            const auto onLine = positions.find(current);
            // At the root the image found on a line takes precedence over the record, which may
            // lag behind it; a virtual placement has just its record.
            position = !record->isVirtual && onLine != positions.end()
                           ? onLine->second
                           : Position{record->row, record->col};
            break;
        }
        current = {*record->parentImageId, *record->parentPlacementId};
    }
    // The caller's set is shared between calls, so this chain's keys are taken out again;
    // otherwise the next walk through them would look like a loop.
    for (const KittyPlacementKey& each : chain) {
        visiting.erase(each);
    }
    if (!position) {
        return std::nullopt;
    }
    // Runs from the ancestor end down. A root at row 10, column 4 with a child offset of 2 rows
    // and 3 columns puts the child at 12, 7, and the grandchild then adds its offsets to that.
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        const KittyPlacementRecord& record = *activeRecord(*link);
        if (record.hasParent()) {
            position = Position{position->row + record.parentOffsetV,
                                position->col + record.parentOffsetH};
        }
        resolved[*link] = *position;
    }
    return position;
}

// Works in two passes: records first take over where their images now are, then each placement
// with a parent is moved to the position its chain gives.
void KittyPlacements::updateRelativePlacementsForCurrentBuffer() {
    Buffer& buffer = terminal_.buffer();
    const bool alternate = terminal_.isCurrentBufferAlternate();
    const auto positions = KittyLineImages::collectPlacementPositions(buffer);
    for (auto& [key, record] : state_.placementsByKey) {
        const auto onLine = positions.find(key);
        if (record.isAlternateBuffer == alternate && !record.isVirtual &&
            onLine != positions.end()) {
            record.row = onLine->second.row;
            record.col = onLine->second.col;
        }
    }
    // Shared by the whole loop below, so each link is resolved once. The positions gathered
    // earlier stay usable while images move, because resolvePosition consults them just for
    // placements without a parent, and those are not moved here.
    Resolved resolved;
    Visiting visiting;
    for (auto& [key, record] : state_.placementsByKey) {
        if (record.isAlternateBuffer != alternate || !record.hasParent()) {
            continue;
        }
        const auto target = resolvePosition(key, positions, resolved, visiting);
        // A placement whose chain is broken or circular stays where it is.
        if (!target) {
            continue;
        }
        if (!record.isVirtual) {
            const auto onLine = positions.find(key);
            const Position current =
                onLine != positions.end() ? onLine->second : Position{record.row, record.col};
            if (current != *target) {
                // The shift is relative to the current top row, so all strips of the image keep
                // their spacing.
                KittyLineImages::movePlacementImages(buffer, key, target->row - current.row,
                                                     target->row, target->col);
            }
        }
        // Virtual placements are updated here as well, since their record is the one place that
        // holds their position.
        record.row = target->row;
        record.col = target->col;
    }
}

} // namespace kestrix
