#pragma once

#include "Kestrix/buffer/BufferLine.h"
#include "Kestrix/engine/KittyPlaceholderCell.h"
#include "Kestrix/view/BlockElementMapping.h"
#include "Kestrix/view/TextAttributes.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace kestrix {

// One piece of a segment: one character per cell group, all carrying the same attributes.
struct AttributedRun {
    std::vector<QString> characters;
    std::shared_ptr<const TextAttributes> attributes;
};

// A run of cells of equal column width, laid out for drawing.
struct ViewLineSegment {
    int column = 0;
    int columnWidth = 1;
    int characterCount = 0;
    std::vector<AttributedRun> attributedString;
};

struct BlockElementRenderItem {
    int column = 0;
    int columnWidth = 1;
    uint32_t codePoint = 0;
    std::vector<BlockElementRect> rects;
    QColor foregroundColor;
};

struct BoxDrawingRenderItem {
    int column = 0;
    int columnWidth = 1;
    uint32_t codePoint = 0;
    QColor foregroundColor;
};

// One buffer row as both drawing paths consume it.
struct ViewLineInfo {
    std::vector<ViewLineSegment> segments;
    std::optional<std::vector<TerminalImagePtr>> images;
    std::vector<KittyPlaceholderCell> kittyPlaceholders;
    std::vector<BlockElementRenderItem> blockElements;
    std::vector<BoxDrawingRenderItem> boxDrawings;
};

} // namespace kestrix
