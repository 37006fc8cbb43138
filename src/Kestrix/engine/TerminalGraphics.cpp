#include "Kestrix/engine/KittyDeletion.h"
#include "Kestrix/engine/KittyGraphicsCommands.h"
#include "Kestrix/engine/KittyPlacements.h"
#include "Kestrix/engine/Terminal.h"

namespace kestrix {

// MARK: - Kitty graphics

void Terminal::handleKittyGraphics(ByteSlice data) {
    KittyGraphicsCommands(*this).handle(data);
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
