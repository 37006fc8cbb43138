/*
 * Sorts a row's images into drawing layers in one pass, then orders the two Kitty layers by z and
 * image id. A row without images gives three empty layers.
 */
#include "Kestrix/view/LineImageLayers.h"

#include "Kestrix/buffer/KittyPlacementImage.h"

#include <algorithm>
#include <utility>

namespace kestrix {

LineImageLayers LineImageLayers::split(const std::optional<std::vector<TerminalImagePtr>>& images) {
    LineImageLayers layers;
    if (!images) {
        return layers;
    }
    for (const TerminalImagePtr& image : *images) {
        const KittyPlacementImage* kitty = image->kittyPlacement();
        if (kitty == nullptr || !kitty->kittyIsKitty) {
            layers.other.push_back(image);
        } else {
            (kitty->kittyZIndex < 0 ? layers.under : layers.over).push_back(image);
        }
    }
    // Dereferences the placements unchecked, which holds because only images with a placement
    // reach the two sorted layers. A missing id counts as 0.
    const auto byZ = [](const TerminalImagePtr& a, const TerminalImagePtr& b) {
        const KittyPlacementImage& ka = *a->kittyPlacement();
        const KittyPlacementImage& kb = *b->kittyPlacement();
        return std::pair(ka.kittyZIndex, ka.kittyImageId.value_or(0)) <
               std::pair(kb.kittyZIndex, kb.kittyImageId.value_or(0));
    };
    // Stable, so images with equal z and id keep their order in the line.
    std::stable_sort(layers.under.begin(), layers.under.end(), byZ);
    std::stable_sort(layers.over.begin(), layers.over.end(), byZ);
    return layers;
}

} // namespace kestrix
