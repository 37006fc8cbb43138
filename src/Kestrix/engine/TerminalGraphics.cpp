/*
 * Connects the terminal to the Kitty graphics helpers. Temporary helper objects built on the
 * terminal handle commands, deletion and relative placement, while kittyGraphicsState holds the
 * placement records between calls. Recording adds to that map, and the relative update is skipped
 * while it is empty.
 */
#include "Kestrix/engine/KittyDeletion.h"
#include "Kestrix/engine/KittyGraphicsCommands.h"
#include "Kestrix/engine/KittyPlacements.h"
#include "Kestrix/engine/Terminal.h"

namespace kestrix {

// MARK: - Kitty graphics

void Terminal::handleKittyGraphics(ByteSlice data) {
    KittyGraphicsCommands(*this).handle(data);
}

void Terminal::recordKittyPlacement(int cols, int rows) {
    const std::optional<KittyPlacementContext>& context = kittyPlacementContext;
    // Both ids are required because together they form the record's key.
    if (!context || !context->imageId || !context->placementId) {
        return;
    }
    KittyPlacementRecord record;
    record.imageId = *context->imageId;
    record.placementId = *context->placementId;
    record.parentImageId = context->parentImageId;
    record.parentPlacementId = context->parentPlacementId;
    record.parentOffsetH = context->parentOffsetH;
    record.parentOffsetV = context->parentOffsetV;
    record.pixelOffsetX = context->pixelOffsetX;
    record.pixelOffsetY = context->pixelOffsetY;
    record.col = buffer_->x();
    // Stored as a line-list index: yBase 100 and cursor row 5 give 105.
    record.row = buffer_->yBase() + buffer_->y();
    record.cols = cols;
    record.rows = rows;
    record.zIndex = context->zIndex;
    record.isAlternateBuffer = isCurrentBufferAlternate();
    // Placing the same id pair again replaces the earlier record.
    kittyGraphicsState.placementsByKey[{record.imageId, record.placementId}] = record;
}

void Terminal::clearAllKittyImages() {
    KittyDeletion(*this).clearAll();
}

void Terminal::clearKittyImages() {
    KittyDeletion(*this).clearBuffer(*altBuffer_, true);
}

void Terminal::updateKittyRelativePlacements() {
    // Without records there is nothing to re-anchor; this runs after every scroll.
    if (buffer_->hasAnyImages() && !kittyGraphicsState.placementsByKey.empty()) {
        KittyPlacements(*this).updateRelativePlacementsForCurrentBuffer();
    }
}

} // namespace kestrix
