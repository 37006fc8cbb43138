#pragma once

#include "Kestrix/buffer/KittyPlacementImage.h"
#include "Kestrix/buffer/TerminalImage.h"

#include <QImage>

#include <optional>

namespace kestrix {

// One cell-high strip of an inline image, attached to the buffer line it covers. Sizes are in
// points: the strip's width and the cell height, cut to whole numbers.
class LineImage : public TerminalImage {
public:
    LineImage(QImage image, int pixelWidth, int pixelHeight, int col)
        : image_(std::move(image)), pixelWidth_(pixelWidth), pixelHeight_(pixelHeight), col_(col) {}

    const QImage& image() const { return image_; }
    int pixelWidth() const override { return pixelWidth_; }
    int pixelHeight() const override { return pixelHeight_; }
    int col() const override { return col_; }
    void setCol(int col) override { col_ = col; }
    KittyPlacementImage* kittyPlacement() override { return kitty ? &*kitty : nullptr; }
    const KittyPlacementImage* kittyPlacement() const override { return kitty ? &*kitty : nullptr; }

    // Set for a Kitty placement.
    std::optional<KittyPlacementImage> kitty;

private:
    QImage image_;
    int pixelWidth_;
    int pixelHeight_;
    int col_;
};

} // namespace kestrix
