#pragma once

#include "Kestrix/buffer/Attribute.h"
#include "Kestrix/buffer/BufferLine.h"
#include "Kestrix/buffer/CharData.h"
#include "Kestrix/buffer/CharSetMapping.h"
#include "Kestrix/buffer/CircularBufferLineList.h"
#include "Kestrix/buffer/LogSink.h"
#include "Kestrix/buffer/Position.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kestrix {

// One complete screen: the ring of rows with its scrollback, the cursor, the scroll region, the
// margins, the tab stops and the state kept by save-cursor. Screen rows count from the top of
// the screen; logical rows index the ring (0 = oldest kept row; the cursor is on yBase + y).
class Buffer {
public:
    Buffer(int cols, int rows, int tabStopWidth, std::optional<int> scrollback);

    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Where the buffer and its ring report inconsistencies.
    LogSink logSink = writeLogLineToStandardOutput;

    // The styles that this buffer's rows index.
    const std::shared_ptr<StyleTable>& styleTable() const { return styles_; }
    CircularBufferLineList& lines() { return lines_; }
    const CircularBufferLineList& lines() const { return lines_; }

    // Setters of cursor, viewport and scroll region ignore negative values.
    int x() const { return x_; }
    void setX(int value) {
        if (value >= 0) {
            x_ = value;
        }
    }
    int y() const { return y_; }
    void setY(int value) {
        if (value >= 0) {
            y_ = value;
        }
    }
    int yDisp() const { return yDisp_; }
    void setYDisp(int value);
    int yBase() const { return yBase_; }
    void setYBase(int value) { yBase_ = value; }
    int scrollTop() const { return scrollTop_; }
    void setScrollTop(int value);
    int scrollBottom() const { return scrollBottom_; }
    void setScrollBottom(int value);
    int marginLeft() const { return marginLeft_; }
    void setMarginLeft(int value) { marginLeft_ = value; }
    int marginRight() const { return marginRight_; }
    void setMarginRight(int value) { marginRight_ = value; }
    int cols() const { return cols_; }
    int rows() const { return rows_; }

    int linesWithImagesCount() const { return linesWithImagesCount_; }
    bool hasAnyImages() const { return linesWithImagesCount_ > 0; }

    // Plain storage of the engine.
    int xDisp = 0;
    int xBase = 0;
    int linesTop = 0;
    std::vector<bool> tabStops;
    int savedX = 0;
    int savedY = 0;
    bool savedOriginMode = false;
    bool savedMarginMode = false;
    bool savedWraparound = false;
    bool savedReverseWraparound = false;
    Attribute savedAttr;
    std::optional<CharSetMapping> savedCharset;
    bool hasScrollback = false;
    std::optional<int> scrollback;
    // Installed by the engine; true when the new row continues the previous one.
    std::function<void(bool isWrapped)> scroll;

    // Only on an empty ring: pushes one screen of blank rows.
    void fillViewportRows(const std::optional<Attribute>& attribute = std::nullopt);
    BufferLinePtr getBlankLine(const Attribute& attribute, bool isWrapped = false) const;
    // A space cell with the attribute, or Attribute::empty.
    static CharData getNullCell(const std::optional<Attribute>& attribute = std::nullopt);
    // Row counted from the top of the viewport; columns outside the row give CharData::Null.
    CharData getChar(Position position);
    // The same with the row taken as a logical row.
    CharData getCharAtBufferRelative(Position position);

    // Writes one cell at the cursor (and placeholders after a wide one); never changes rows.
    void insertCharacter(const CharData& cell);
    // Writes as many single-byte characters as fit before the right edge; returns how many.
    int insertAsciiRun(std::span<const std::uint8_t> bytes, const Attribute& attribute) {
        if (bytes.empty() || x_ > cols_ - 1) {
            return 0;
        }
        const int n = std::min(static_cast<int>(bytes.size()), cols_ - x_);
        lines_[yBase_ + y_]->setAscii(x_, bytes.first(static_cast<std::size_t>(n)), attribute);
        x_ += n;
        return n;
    }

    int getCorrectBufferLength(int rows) const;

    void clear();
    void softReset();
    void changeHistorySize(std::optional<int> newScrollback);

    void clearImagesFromLine(int index);
    void attachImage(const TerminalImagePtr& image, int toLineAt);

    // index -1 lays out a fresh list; otherwise the pattern continues from the old column count.
    void setupTabStops(int index, int tabStopWidth);
    // -1: from the cursor column.
    int previousTabStop(int index = -1) const;
    int nextTabStop(bool marginMode = false, int index = -1) const;
    void tabSet(int pos);
    void tabClear(int pos);

    // Widens rows but never re-wraps or narrows them; height changes move the boundary between
    // scrollback and screen so that the cursor stays on its text.
    void resize(int newCols, int newRows);
    static constexpr bool isReflowEnabled() { return false; }

private:
    static int ringCapacity(int rows, std::optional<int> scrollback);
    CircularBufferLineList makeRing(int capacity);
    // Lowers the ring's capacity, forgetting the oldest rows that no longer fit.
    void shrinkRing(int capacity);
    CharData cellAt(int logicalRow, int col);
    void resizeRowsWider(int newCols);
    void removeScreenRows(int newRows);
    // Returns how many rows came back from the scrollback.
    int addScreenRows(int newRows, int newCols);
    void reportNarrowRows(int newCols) const;

    std::shared_ptr<StyleTable> styles_ = std::make_shared<StyleTable>();
    CircularBufferLineList lines_;
    int yDisp_ = 0;
    int x_ = 0;
    int y_ = 0;
    int yBase_ = 0;
    int linesWithImagesCount_ = 0;
    int scrollBottom_ = 0;
    int scrollTop_ = 0;
    int marginLeft_ = 0;
    int marginRight_ = 0;
    int cols_ = 0;
    int rows_ = 0;
};

} // namespace kestrix
