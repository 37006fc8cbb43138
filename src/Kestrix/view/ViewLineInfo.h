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

// One piece of a segment: one character per cell group, all carrying the same attributes. The
// characters lie back to back in one string, so that shaping takes the run as it is.
struct AttributedRun {
    QString text;
    // Where each character ends in text; empty while every character is one UTF-16 unit.
    std::vector<qsizetype> characterEnds;
    std::shared_ptr<const TextAttributes> attributes;

    std::size_t characterCount() const {
        return characterEnds.empty() ? static_cast<std::size_t>(text.size()) : characterEnds.size();
    }
    QStringView character(std::size_t index) const {
        if (characterEnds.empty()) {
            return QStringView(text).mid(static_cast<qsizetype>(index), 1);
        }
        const qsizetype start = index == 0 ? 0 : characterEnds[index - 1];
        return QStringView(text).mid(start, characterEnds[index] - start);
    }
};

// A character of more than one code point (a base with marks, a ZWJ sequence): whatever glyphs the
// fonts make of it are drawn inside its cells.
inline bool isCluster(QStringView character) {
    return character.size() > 2 || (character.size() == 2 && !character.front().isHighSurrogate());
}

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
