#pragma once

#include "Kestrix/buffer/BufferLine.h"

#include <optional>
#include <vector>

namespace kestrix {

// A row's images by layer: Kitty images under the text (negative z) and over it, each in z then
// id order, and the other inline images in their own order.
struct LineImageLayers {
    std::vector<TerminalImagePtr> under;
    std::vector<TerminalImagePtr> over;
    std::vector<TerminalImagePtr> other;

    static LineImageLayers split(const std::optional<std::vector<TerminalImagePtr>>& images);
};

} // namespace kestrix
