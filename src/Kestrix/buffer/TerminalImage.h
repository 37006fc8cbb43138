#pragma once

#include "Kestrix/buffer/KittyPlacementImage.h"

namespace kestrix {

// An image placed on a row (Kitty graphics or Sixel). Rows hold them through shared pointers.
class TerminalImage {
public:
    virtual ~TerminalImage() = default;

    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    virtual int col() const = 0;
    virtual void setCol(int col) = 0;

    // The Kitty placement fields, or null for an image that carries none (Sixel). An image with
    // fields overrides both.
    virtual KittyPlacementImage* kittyPlacement() { return nullptr; }
    virtual const KittyPlacementImage* kittyPlacement() const { return nullptr; }
};

} // namespace kestrix
