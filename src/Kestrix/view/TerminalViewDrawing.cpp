/*
 * Paints the terminal's visible rows into a QPainter, limited to the cells near the region being
 * repainted. The path starts in drawTerminalContents, which picks the buffer rows and calls
 * drawRow for them. There the dirty region becomes column ranges, and buildAttributedString turns
 * those cells into segments of equal cell width, holding runs of equal attributes, plus separate
 * lists for block glyphs, box lines, image placeholders and images. The drawing helpers then take
 * these lists and compute positions from column numbers, not from text advances, so the layout
 * must account for the width of each cell it passes. View state such as the cell size, the native
 * colours and the link highlight mode is read throughout and stays unchanged here.
 */
#include "Kestrix/buffer/CellStyle.h"
#include "Kestrix/engine/KittyPlaceholderDecoder.h"
#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/BlockElementMapping.h"
#include "Kestrix/view/BoxDrawingRenderer.h"
#include "Kestrix/view/CellGlyphCache.h"
#include "Kestrix/view/ColorConversions.h"
#include "Kestrix/view/GlyphBatch.h"
#include "Kestrix/view/LineImageLayers.h"
#include "Kestrix/view/TerminalView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace kestrix {

// MARK: - Row layout

namespace {

// Both ranges are half-open: a selection 3..5 meets the wide cell at column 2, as 3 < 4 and 2 < 5.
// An empty range strictly inside a wide cell also counts, since 3..3 gives 3 < 4 and 2 < 3, which
// is why the hover test checks start < end first.
bool rangesOverlap(int lower, int upper, int c, int w) {
    return lower < c + w && c < upper;
}

// Collects a row in two levels: cells gather in pendingText until their attributes change and
// flush() turns them into a run, and runs gather in the segment until the cell width changes or a
// gap comes and close() moves it into info.
struct RowBuilder {
    ViewLineInfo info;
    std::optional<ViewLineSegment> segment;
    // The run being collected, in storage kept from run to run.
    std::u16string pendingText;
    // The end offset of each pending character in UTF-16 units. Empty means that character i is
    // simply unit i, so ordinary text carries no offsets.
    std::vector<qsizetype> pendingEnds;
    // Belongs to the text now pending, so that text has to be flushed before this is replaced. It
    // survives close(), which lets a new segment go on with the same attributes when just the cell
    // width changes.
    std::shared_ptr<const TextAttributes> pendingAttributes;
    // The placeholder in the cell just before, if it was one. The decoder gets it because a
    // placeholder may continue its neighbour, so other cells and gaps clear it.
    std::optional<KittyPlaceholderCell> previousPlaceholder;
    std::optional<Attribute> previousPlaceholderAttribute;

    void flush() {
        if (!pendingText.empty() && segment) {
            // The QString constructor copies the units and the offsets are copied too, so both
            // buffers can be cleared and reused right after.
            segment->attributedString.push_back(
                {QString(reinterpret_cast<const QChar*>(pendingText.data()),
                         static_cast<qsizetype>(pendingText.size())),
                 pendingEnds, pendingAttributes});
            ++segment->characterCount;
        }
        pendingText.clear();
        pendingEnds.clear();
    }
    // Character offsets are only kept once a character is not one UTF-16 unit.
    void append(char16_t unit) {
        pendingText.push_back(unit);
        if (!pendingEnds.empty()) {
            pendingEnds.push_back(static_cast<qsizetype>(pendingText.size()));
        }
    }
    // The first character that is not a single unit fills in the offsets skipped so far. With "ab"
    // pending, a two-unit character first yields ends 1 and 2 and then adds 4; from there on the
    // single-unit overload adds its ends as well.
    void append(QStringView character) {
        if (character.size() == 1) {
            append(static_cast<char16_t>(character.front().unicode()));
            return;
        }
        if (pendingEnds.empty()) {
            for (std::size_t end = 1; end <= pendingText.size(); ++end) {
                pendingEnds.push_back(static_cast<qsizetype>(end));
            }
        }
        pendingText.append(reinterpret_cast<const char16_t*>(character.data()),
                           static_cast<std::size_t>(character.size()));
        pendingEnds.push_back(static_cast<qsizetype>(pendingText.size()));
    }
    // The flush comes first because it writes into the segment that is about to be moved out. The
    // reset is needed because an optional whose value was moved from still counts as holding one.
    void close() {
        flush();
        if (segment && segment->characterCount != 0) {
            info.segments.push_back(std::move(*segment));
        }
        segment.reset();
    }
    // A cell drawn by other means keeps its place with a space carrying its attributes.
    void appendStandIn() {
        // Text pending from the cells to the left has to enter the segment before the space does,
        // since a run's column follows from its place in the list.
        flush();
        // Being a run of its own, the space still gets the background, underline and other lines
        // of its cell, while drawRow skips its glyph. The offsets stay empty because it is one
        // unit.
        segment->attributedString.push_back({QStringLiteral(" "), {}, pendingAttributes});
        ++segment->characterCount;
    }
};

// Cells of one attribute, compared as its two words.
struct RunKey {
    // Held without the payload, so neighbouring cells that differ in nothing but their payload can
    // share a run.
    CellStyle attribute;
    bool highlight = false;
    bool selected = false;
    friend bool operator==(const RunKey&, const RunKey&) = default;
};

// A character of the basic plane: never a cluster or a placeholder, which the next cell's
// placeholder could continue.
bool isPlain(std::int32_t code) {
    // Codes from 0xD800 up, the top of the basic plane included, and negative ones go the longer
    // way through terminal_->character(). What passes here fits one char16_t.
    return code >= 0 && code < 0xD800;
}

// The first cell of the character at from, or of the characters before it that a layout must
// start from: the cells after a cluster or a placeholder are read in its light.
int layoutStart(const BufferLine& line, int from) {
    // Steps back while start is on a zero-width cell or the cell before it is not plain. If a
    // plain wide character sits at column 4, its second cell at 5 has width 0, so from 5 the
    // result is 4, provided column 3 is plain. A start past the line's data is first pulled back
    // to its end.
    int start = std::min(from, line.dataSize());
    while (start > 0 && (line.getWidth(start) == 0 || !isPlain(line.codeAt(start - 1)))) {
        --start;
    }
    return std::max(start, 0);
}

} // namespace

// Lays out the cells of the given column ranges, which must be ascending and apart; no ranges
// means the whole row. Layout may begin left of a range, where layoutStart() puts it, so the
// result can hold more cells than were asked for.
ViewLineInfo TerminalView::buildAttributedString(int row, const BufferLine& line, int cols,
                                                 const std::vector<std::pair<int, int>>& columns) {
    const std::vector<std::pair<int, int>> ranges =
        columns.empty() ? std::vector{std::pair{0, cols}} : columns;
    std::size_t current = 0;
    RowBuilder builder;
    // The lower bound of zero matters because a negative count would turn into a huge size in the
    // cast.
    builder.pendingText.reserve(static_cast<std::size_t>(std::max(cols, 0)));
    builder.info.images = line.images;
    const auto selected = selectedColumnsRange(row, cols);
    // Starts empty and so differs from any key. The first cell therefore always sets
    // pendingAttributes, which is dereferenced further down without a check.
    std::optional<RunKey> runKey;
    const LinkMatch::RowRange* hovered = nullptr;
    if (linkHighlightRange) {
        for (const LinkMatch::RowRange& range : *linkHighlightRange) {
            if (range.row == row) {
                hovered = &range;
                break;
            }
        }
    }
    for (int c = layoutStart(line, std::min(ranges[0].first, cols)); c < cols;) {
        if (c >= ranges[current].second) {
            // Past the last range there is nothing left to lay out, and the loop ends before
            // current could index beyond the vector.
            if (++current == ranges.size()) {
                break;
            }
            // A gap: the next range's runs start afresh.
            if (const int next = layoutStart(line, std::min(ranges[current].first, cols));
                next > c) {
                // A segment has one start column and its runs are placed by counting on from
                // there, so cells after a gap need a new segment or they would be drawn too far
                // left. If layoutStart() reaches back to c or before it, there is no gap and the
                // layout simply carries on.
                builder.close();
                // Without this, a cell with the same key as the one before the gap would not start
                // a fresh run.
                runKey.reset();
                builder.previousPlaceholder.reset();
                c = next;
                continue;
            }
        }
        // The cell's words rather than a whole CharData, whose attribute would be unpacked for
        // every cell: it is only needed where a run starts.
        const CellStyle& style = line.styleAt(c);
        const std::int32_t code = line.codeAt(c);
        // A cell of width 0 is stepped over as one column; taken as it is, it would leave c
        // unchanged and the loop would never end.
        const int w = std::max(line.getWidth(c), 1);
        bool highlight = false;
        switch (linkHighlightMode_) {
        case LinkHighlightMode::hover:
        case LinkHighlightMode::hoverWithModifier:
            // In the hover modes a cell lights up if it overlaps the hovered link's columns in
            // this row, with the modifier variant also waiting for commandActive.
            highlight = hovered != nullptr && hovered->range.start < hovered->range.end &&
                        rangesOverlap(hovered->range.start, hovered->range.end, c, w) &&
                        (linkHighlightMode_ == LinkHighlightMode::hover || commandActive);
            break;
        case LinkHighlightMode::always:
        case LinkHighlightMode::alwaysWithModifier:
            // The always modes go by the cell's own payload instead of the pointer, so cells of
            // different links light up at once.
            highlight = style.payload().code != 0 &&
                        (linkHighlightMode_ == LinkHighlightMode::always || commandActive);
            break;
        }
        // One width per segment is what lets gridRuns() compute columns by multiplication. A wide
        // character between narrow ones thus gives three segments, even where the attributes are
        // equal.
        if (!builder.segment || builder.segment->columnWidth != w) {
            builder.close();
            builder.segment = ViewLineSegment{c, w, 0, {}};
        }
        const bool isSelected = selected && rangesOverlap(selected->first, selected->second, c, w);
        // The payload is left out here, but its visible effect comes back through highlight, so a
        // lit cell and an unlit one never share a run.
        const RunKey key{style.withoutPayload(), highlight, isSelected};
        // Neighbours with equal attributes share the run's dictionary.
        if (runKey != key) {
            // The pending text still belongs to the old attributes and must go out before they are
            // replaced below.
            builder.flush();
            runKey = key;
            std::shared_ptr<const TextAttributes> attributes =
                getAttributes(style.attribute(), highlight);
            if (isSelected) {
                // getAttributes() returns a pointer to const, so the selection colours go into a
                // copy that serves this run alone.
                auto withSelection = std::make_shared<TextAttributes>(*attributes);
                withSelection->selectionBackgroundColor = selectedTextBackgroundColor_;
                // Selected text and find hits stay readable on the selection colour.
                withSelection->foregroundColor = ColorConversions::readableOn(
                    attributes->foregroundColor.value_or(nativeFg_),
                    ColorConversions::over(selectedTextBackgroundColor_, nativeBg_));
                // Block and box glyphs prefer the written colour over the foreground. Clearing it
                // makes them take the readable colour on a selection, as the text does.
                withSelection->writtenForegroundColor.reset();
                attributes = std::move(withSelection);
            }
            builder.pendingAttributes = std::move(attributes);
        }
        const TextAttributes& attributes = *builder.pendingAttributes;
        const auto codePoint = static_cast<uint32_t>(code);
        const std::vector<BlockElementRect>* blockRects =
            customBlockGlyphs_ ? BlockElementMapping::rects(codePoint) : nullptr;
        if (customBlockGlyphs_ &&
            (blockRects != nullptr || BoxDrawingRenderer::covers(codePoint))) {
            // Tried in this order: the written colour, the run's foreground, then the view's
            // native foreground.
            const QColor fg = attributes.writtenForegroundColor.value_or(
                attributes.foregroundColor.value_or(nativeFg_));
            if (blockRects != nullptr) {
                builder.info.blockElements.push_back({c, w, codePoint, *blockRects, fg});
            } else {
                builder.info.boxDrawings.push_back({c, w, codePoint, fg});
            }
            builder.appendStandIn();
            builder.previousPlaceholder.reset();
        } else if (code >= 0 && code < 0xD800) {
            // A plain character of the basic plane, the common case: no cluster, no placeholder.
            builder.append(code == 0 ? u' ' : static_cast<char16_t>(code));
            builder.previousPlaceholder.reset();
        } else {
            // Left here are codes that do not stand for one plain unit. The text is looked up
            // first, since the decoder needs the full character to tell a placeholder from
            // ordinary text.
            const std::u32string character = terminal_->character(code);
            const Attribute attribute = style.attribute();
            const auto placeholder = KittyPlaceholderDecoder::decode(
                character, attribute, row, c, builder.previousPlaceholder,
                builder.previousPlaceholderAttribute);
            if (placeholder) {
                builder.info.kittyPlaceholders.push_back(*placeholder);
                builder.appendStandIn();
                builder.previousPlaceholderAttribute = attribute;
            } else {
                builder.append(QString::fromStdU32String(character));
            }
            // Also assigned when decoding found nothing, which clears it, so a later placeholder
            // cannot continue one from before this cell.
            builder.previousPlaceholder = placeholder;
        }
        // Steps over the trailing cells of a wide character, which have no text of their own to
        // lay out.
        c += w;
    }
    builder.close();
    // The move is spelled out because returning a member of a local object would otherwise copy
    // it.
    return std::move(builder.info);
}

// MARK: - Drawing

namespace {

// A run with the columns it covers, end exclusive. The pointer leads into the segment's own list,
// so the ViewLineInfo has to outlive it unchanged.
struct GlyphRun {
    const AttributedRun* run = nullptr;
    int start = 0;
    int end = 0;
};

// Every run of a segment covers one cell group per character.
std::vector<GlyphRun> gridRuns(const ViewLineSegment& segment) {
    // A segment at column 10 with cell width 2 and runs of 3 and 1 characters gives columns 10..16
    // and 16..18.
    std::vector<GlyphRun> runs;
    int column = segment.column;
    for (const AttributedRun& run : segment.attributedString) {
        const int count = static_cast<int>(run.characterCount());
        if (count == 0) {
            continue;
        }
        runs.push_back({&run, column, column + count * segment.columnWidth});
        column += count * segment.columnWidth;
    }
    return runs;
}

// How far from the cells being repainted a glyph is still drawn, in cells: one that reaches
// past its own cell (italic, or a wide one) would otherwise leave its overhang out.
constexpr double spanMargin = 2;

// The horizontal spans of a region within one row, each widened by a margin: where the cells
// being repainted are.
class DirtySpans {
public:
    // QRect's right() and bottom() name the last pixel inside, hence the + 1 for an exclusive
    // edge. A rectangle with left 20 and width 10 has right() 29 and, with a margin of 16, becomes
    // the span 4..46.
    DirtySpans(const QRegion& region, double top, double bottom, double margin) {
        for (const QRect& rect : region) {
            if (rect.top() < bottom && rect.bottom() + 1 > top) {
                spans_.emplace_back(rect.left() - margin, rect.right() + 1 + margin);
            }
        }
    }
    // Every cell, as for a doubled row, whose cells are drawn scaled.
    static DirtySpans everywhere() {
        // The empty region adds no spans of its own, so the infinite one is the only one.
        DirtySpans spans(QRegion(), 0, 0, 0);
        spans.spans_.emplace_back(-std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::infinity());
        return spans;
    }
    // Edges that merely touch do not count as reached.
    bool reaches(double left, double right) const {
        return std::any_of(spans_.begin(), spans_.end(), [&](const auto& span) {
            return left < span.second && span.first < right;
        });
    }
    // The ranges of columns, of cols cells of that width, that the spans reach: ascending and
    // apart.
    std::vector<std::pair<int, int>> columns(double cellWidth, int cols) const {
        // Clamps before the cast, because the infinite edges from everywhere() cannot be converted
        // to int. They end up as 0 and cols.
        const auto column = [cols](double value) {
            return static_cast<int>(std::clamp(value, 0.0, static_cast<double>(cols)));
        };
        std::vector<std::pair<int, int>> ranges;
        for (const auto& [left, right] : spans_) {
            // Right of the last column, that column's background reaches the view's edge.
            const int from = std::min(column(std::floor(left / cellWidth)), std::max(cols - 1, 0));
            const int to = column(std::ceil(right / cellWidth));
            // With 80 columns of width 8, a span 650..700 lies past the text: from is clamped to
            // 80 and then lowered to 79, to becomes 80, and the last column is kept. With no
            // columns both are 0 and nothing is added.
            if (from < to) {
                ranges.emplace_back(from, to);
            }
        }
        // A region can hold several rectangles within one row, in an order unrelated to their
        // columns. The merge below compares with the last range alone and therefore needs them
        // sorted.
        std::sort(ranges.begin(), ranges.end());
        std::vector<std::pair<int, int>> merged;
        for (const auto& [from, to] : ranges) {
            // The <= also joins ranges that just touch: 0..4 and 4..9 become 0..9, sparing the
            // layout a needless restart.
            if (!merged.empty() && from <= merged.back().second) {
                merged.back().second = std::max(merged.back().second, to);
            } else {
                merged.emplace_back(from, to);
            }
        }
        return merged;
    }

private:
    // Left and exclusive right edges in view coordinates, neither sorted nor merged; columns()
    // does both.
    std::vector<std::pair<double, double>> spans_;
};

} // namespace

// The row numbered bufferOffset is drawn at the top of the view, while the rows to draw are
// counted from yDisp(). With cells 20 high and a dirty rectangle from pixel row 45 to 84, first is
// yDisp() + 2 and last is yDisp() + ceil(85 / 20) - 1, that is yDisp() + 4.
void TerminalView::drawTerminalContents(const QRegion& dirty, QPainter& painter, int bufferOffset) {
    // The bounding rectangle may take in rows lying between the region's parts. For such a row of
    // normal size, drawRow finds no columns and returns at once.
    const QRect dirtyRect = dirty.boundingRect();
    const double cellHeight = cellDimension_.height;
    const Buffer& buffer = terminal_->buffer();
    const int first = buffer.yDisp() + static_cast<int>(dirtyRect.top() / cellHeight);
    // The last row that reaches into the rectangle's bottom pixel row.
    const int last =
        buffer.yDisp() + static_cast<int>(std::ceil((dirtyRect.bottom() + 1) / cellHeight)) - 1;
    const KittyVirtualPlacements virtualPlacements = virtualPlacementsByImageId();
    // Lives for one paint and is handed to each row, so placeholder images can be shared between
    // rows.
    ImageCache placeholderCache;
    for (int row = first; row <= last; ++row) {
        if (row < 0 || row >= buffer.lines().count()) {
            continue;
        }
        drawRow(painter, dirty, row, cellHeight * (row - bufferOffset), virtualPlacements,
                placeholderCache);
    }
    // Its bottom() is the last pixel row inside, so the strip below begins one further down. It
    // spans the full width and is filled after the rows.
    const QRect rowsArea(0, 0, QWidget::width(), static_cast<int>(cellHeight * terminal_->rows()));
    // Whatever the rows leave uncovered at the bottom takes the default background.
    const QRect below(0, rowsArea.bottom() + 1, QWidget::width(),
                      QWidget::height() - rowsArea.height());
    if (below.intersects(dirtyRect)) {
        painter.fillRect(below, screenBackgroundColor());
    }
}

// Paints one row from back to front: cell backgrounds, the images under the text, box and block
// glyphs, text with its lines, placeholder images, then the remaining images. Opaque paint hides
// what came before, so this order decides what stays visible.
void TerminalView::drawRow(QPainter& painter, const QRegion& dirty, int row, double rowTop,
                           const KittyVirtualPlacements& virtualPlacements,
                           ImageCache& placeholderCache) {
    const double cellWidth = cellDimension_.width;
    const double cellHeight = cellDimension_.height;
    const BufferLine& line = *terminal_->buffer().lines()[row];
    const QRect dirtyRect = dirty.boundingRect();
    const DirtySpans spans =
        line.renderMode == BufferLine::RenderLineMode::single
            ? DirtySpans(dirty, rowTop, rowTop + cellHeight, spanMargin * cellWidth)
            : DirtySpans::everywhere();
    const std::vector<std::pair<int, int>> columns =
        spans.columns(cellWidth, terminal_->buffer().cols());
    // Leaves before painter.save(), so no saved state is left without its restore.
    if (columns.empty()) {
        return;
    }
    // Scale, clip, font and pen set for this row are undone by the restore at the end; otherwise a
    // doubled row would scale the rows after it.
    painter.save();
    switch (line.renderMode) {
    case BufferLine::RenderLineMode::single:
        break;
    case BufferLine::RenderLineMode::doubleWidth:
        painter.scale(2, 1);
        break;
    case BufferLine::RenderLineMode::doubledTop:
        // The clip is set before the scale, so it keeps the row's real height. Scaling about
        // rowTop lets the upper half of the cells fill the row: with rowTop 100 and height 20,
        // 100..110 is spread over 100..120.
        painter.setClipRect(QRectF(0, rowTop, dirtyRect.width(), cellHeight));
        painter.translate(0, rowTop);
        painter.scale(2, 2);
        painter.translate(0, -rowTop);
        break;
    case BufferLine::RenderLineMode::doubledDown:
        painter.setClipRect(QRectF(0, rowTop, dirtyRect.width(), cellHeight));
        // Here the bottom edge stays fixed instead, so the lower half fills the row: 110..120 is
        // spread over 100..120.
        painter.translate(0, rowTop + cellHeight);
        painter.scale(2, 2);
        painter.translate(0, -(rowTop + cellHeight));
        break;
    }
    // Only the cells near the ones being repainted are laid out.
    const ViewLineInfo info = buildAttributedString(row, line, terminal_->buffer().cols(), columns);
    // Has one entry per segment in the same order, since the text loop uses one index for both
    // lists.
    std::vector<std::vector<GlyphRun>> runs;
    runs.reserve(info.segments.size());
    for (const ViewLineSegment& segment : info.segments) {
        runs.push_back(gridRuns(segment));
    }
    // Backgrounds and the selection.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const double viewRight = QWidget::width();
    const QColor screenBackground = screenBackgroundColor();
    for (const auto& segmentRuns : runs) {
        for (const GlyphRun& run : segmentRuns) {
            const TextAttributes& attributes = *run.run->attributes;
            // A selection colour takes the place of the cell's own background.
            const std::optional<QColor> color = attributes.selectionBackgroundColor
                                                    ? attributes.selectionBackgroundColor
                                                    : attributes.backgroundColor;
            if (!color || run.end <= run.start) {
                continue;
            }
            const double x = cellWidth * run.start;
            double width = cellWidth * (run.end - run.start);
            // A run ending at the last column also takes care of the strip up to the view's edge.
            // With 80 cells of width 8 in a view 645 wide, 5 pixels remain: a run in the screen's
            // background colour is widened over them, while another colour stops at 640 and the
            // strip gets the screen background.
            if (run.end >= terminal_->cols()) {
                if (*color == screenBackground) {
                    width = viewRight - x;
                } else if (x + width < viewRight) {
                    painter.fillRect(QRectF(x + width, rowTop, viewRight - x - width, cellHeight),
                                     screenBackground);
                }
            }
            const QRectF cells(x, rowTop, width, cellHeight);
            if (color->alpha() < 255) {
                // Paints are opaque and nothing is cleared first: a translucent colour goes over
                // the view's background, not over the last frame.
                painter.fillRect(cells, screenBackground);
            }
            painter.fillRect(cells, *color);
        }
    }
    // The under group goes down before any glyph, the over and other groups after the text.
    const LineImageLayers images = LineImageLayers::split(info.images);
    drawLineImages(painter, images.under, rowTop, true);
    const QPointF lineOrigin(0, rowTop);
    if (!info.boxDrawings.empty()) {
        drawBoxDrawings(painter, info.boxDrawings, lineOrigin);
    }
    if (!info.blockElements.empty()) {
        drawBlockElements(painter, info.blockElements, lineOrigin);
    }
    // Text on the grid.
    const double baseline = rowTop + cellHeight - baselineOffset_;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, fontSmoothing_);
    const int dpi = painter.device()->logicalDpiY();
    // Glyphs wait here until draw(), so it is called before the pen, font or clip they rely on
    // changes.
    GlyphBatch batch(painter);
    for (size_t s = 0; s < runs.size(); ++s) {
        const int columnWidth = info.segments[s].columnWidth;
        for (const GlyphRun& run : runs[s]) {
            const TextAttributes& attributes = *run.run->attributes;
            // Hides the glyphs and also the underline, strikethrough and overline, whereas the
            // background is already painted.
            if (attributes.concealed) {
                continue;
            }
            painter.setFont(attributes.font);
            painter.setPen(attributes.foregroundColor.value_or(nativeFg_));
            CellGlyphCache::FontGlyphs& fontGlyphs =
                CellGlyphCache::shared().forFont(painter.font(), dpi);
            std::vector<QPointF> positions;
            positions.reserve(run.run->characterCount());
            for (size_t i = 0; i < run.run->characterCount(); ++i) {
                const QPointF at(cellWidth * (run.start + int(i) * columnWidth), baseline);
                positions.push_back(at);
                const QStringView character = run.run->character(i);
                // The spans already include the margin, so a glyph up to two cells away from the
                // repainted area is still drawn for its overhang.
                if (character == u" " || !spans.reaches(at.x(), at.x() + cellWidth * columnWidth)) {
                    continue;
                }
                const CellGlyphCache::Glyphs& glyphs = fontGlyphs.glyphs(character);
                if (isCluster(character)) {
                    // Glyphs collected earlier must be drawn before the clip is set or it would
                    // cut them too. The cluster is then drawn on its own while the clip still
                    // holds.
                    batch.draw();
                    painter.save();
                    // Sideways only: marks may reach above or below the row.
                    painter.setClipRect(QRectF(at.x(), rowTop - cellHeight, cellWidth * columnWidth,
                                               3 * cellHeight),
                                        Qt::IntersectClip);
                    batch.add(fontGlyphs, glyphs, at);
                    batch.draw();
                    painter.restore();
                } else {
                    batch.add(fontGlyphs, glyphs, at);
                }
            }
            // Draws the rest of the run's glyphs first, so its lines end up on top of them.
            batch.draw();
            drawRunAttributes(painter, attributes, positions);
        }
    }
    if (!info.kittyPlaceholders.empty() && !virtualPlacements.empty()) {
        drawPlaceholders(painter, info.kittyPlaceholders, rowTop, virtualPlacements,
                         placeholderCache);
    }
    drawLineImages(painter, images.over, rowTop, true);
    drawLineImages(painter, images.other, rowTop, false);
    painter.restore();
}

// Draws the underline, strikethrough and overline of one run, piece by piece at each glyph's
// position on the baseline.
void TerminalView::drawRunAttributes(QPainter& painter, const TextAttributes& attributes,
                                     const std::vector<QPointF>& glyphPositions) const {
    // Most runs have a colour and no line: they save no painter state and measure no font.
    if (!attributes.isLined()) {
        return;
    }
    painter.save();
    const double scale = backingScaleFactor();
    // Taken from the normal font whatever the run's own font is, so underlines keep one height and
    // thickness along a row that mixes bold and regular text.
    const QFontMetricsF normal(fontSet_.normal, this);
    // Rounded to whole device pixels with a floor of 0.5: at scale 2 a width of 0.8 becomes
    // round(1.6) / 2 = 1, and at scale 1 a width of 0.3 would round to 0 and becomes 0.5. The
    // floor also keeps the divisions by lw below valid.
    const double lw = std::max(std::round(scale * normal.lineWidth()) / scale, 0.5);
    // Rounded up so that the pieces of neighbouring cells meet: a cell 8.4 wide gets a piece of 9.
    const double span = std::ceil(cellDimension_.width);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (attributes.underlineStyle) {
        const QColor color = attributes.underlineColor.value_or(nativeFg_);
        // Flipped coordinates: below the baseline is a positive offset.
        const double p = normal.underlinePos();
        // The lower bounds keep the patterns visible with a thin pen: for lw 0.5 as for lw 1, dash
        // is 2, dot is 1 and the wavelength is 4.
        const double dash = std::max(2 * lw, 2.0);
        const double dot = std::max(lw, 1.0);
        const double wavelength = std::max(4 * lw, 4.0);
        const UnderlineStyle style = resolveUnderlineStyle(attributes);
        QPen pen(color, lw, Qt::SolidLine, Qt::FlatCap);
        if (style == UnderlineStyle::dotted) {
            pen.setCapStyle(Qt::RoundCap);
            // QPen measures dash patterns in pen widths, hence the division. With lw 0.5 and dot 1
            // the pattern is 2 on and 4 off, which is 1 and 2 in view units.
            pen.setDashPattern({dot / lw, 2 * dot / lw});
        } else if (style == UnderlineStyle::dashed) {
            pen.setDashPattern({dash / lw, dash / lw});
        }
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        for (const QPointF& g : glyphPositions) {
            const double y = g.y() + p;
            switch (style) {
            case UnderlineStyle::none:
                break;
            case UnderlineStyle::single:
            case UnderlineStyle::dotted:
            case UnderlineStyle::dashed:
                painter.drawLine(QPointF(g.x(), y), QPointF(g.x() + span, y));
                break;
            case UnderlineStyle::double_:
                painter.drawLine(QPointF(g.x(), y), QPointF(g.x() + span, y));
                // The centres lie lw + 1 apart, which leaves one unit of space between two strokes
                // of thickness lw.
                painter.drawLine(QPointF(g.x(), y + lw + 1), QPointF(g.x() + span, y + lw + 1));
                break;
            case UnderlineStyle::curly: {
                // The wave starts anew at each glyph. With lw 1 it moves in steps of 1 over a
                // wavelength of 4, so the offsets from y run 0, -1, 0, +1 and repeat.
                QPainterPath path(QPointF(g.x(), y));
                for (double x = g.x(); x <= g.x() + span; x += dot) {
                    path.lineTo(
                        x, y - dot * std::sin(2 * std::numbers::pi * (x - g.x()) / wavelength));
                }
                painter.drawPath(path);
                break;
            }
            }
        }
    }
    if (attributes.strikethroughStyle) {
        const int v = *attributes.strikethroughStyle;
        const QColor color = attributes.strikethroughColor.value_or(nativeFg_);
        const QFontMetricsF font(attributes.font, this);
        const double y = (font.xHeight() + lw) * 0.5;
        QPen pen(color, lw, Qt::SolidLine, Qt::FlatCap);
        if ((v & TextAttributes::underlinePatternDash) != 0) {
            pen.setDashPattern({2 / lw, 2 / lw});
        }
        painter.setPen(pen);
        for (const QPointF& g : glyphPositions) {
            painter.drawLine(QPointF(g.x(), g.y() - y), QPointF(g.x() + span, g.y() - y));
            // Compared with the whole constant, so a value that shares just some of its bits draws
            // a single line.
            if ((v & TextAttributes::underlineDouble) == TextAttributes::underlineDouble) {
                painter.drawLine(QPointF(g.x(), g.y() - y + lw + 1),
                                 QPointF(g.x() + span, g.y() - y + lw + 1));
            }
        }
    }
    if (attributes.overline) {
        // Along the cell's top edge, as the row layout puts the baseline.
        const double y = cellDimension_.height - baselineOffset_ - lw / 2;
        // The baseline minus y comes to rowTop + lw / 2, so the upper edge of the stroke lies on
        // the cell's top edge and none of it reaches into the row above.
        painter.setPen(
            QPen(attributes.foregroundColor.value_or(nativeFg_), lw, Qt::SolidLine, Qt::FlatCap));
        for (const QPointF& g : glyphPositions) {
            painter.drawLine(QPointF(g.x(), g.y() - y), QPointF(g.x() + span, g.y() - y));
        }
    }
    painter.restore();
}

// Fills rectangles given in eighths of the item's cell group. With cells 8 wide and 20 high, a
// two-column item has eighths of 2 by 2.5, so a rectangle from y0 4 to y1 8 covers the lower half,
// 10..20.
void TerminalView::drawBlockElements(QPainter& painter,
                                     const std::vector<BlockElementRenderItem>& items,
                                     QPointF lineOrigin) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, antiAliasCustomBlockGlyphs_);
    const double scale = backingScaleFactor();
    const double eighthHeight = cellDimension_.height * 0.125;
    const double rowTop = lineOrigin.y();
    for (const BlockElementRenderItem& item : items) {
        const double a = item.foregroundColor.alphaF();
        const double x = lineOrigin.x() + cellDimension_.width * item.column;
        const double eighthWidth = cellDimension_.width * item.columnWidth * 0.125;
        for (const BlockElementRect& r : item.rects) {
            double minX = x + eighthWidth * r.x0;
            double maxX = minX + eighthWidth * (r.x1 - r.x0);
            double minY = rowTop + eighthHeight * r.y0;
            double maxY = rowTop + eighthHeight * r.y1;
            // Without smoothing, edges are moved outwards to whole device pixels so that
            // neighbouring blocks leave no gap: at scale 2, 8.4..12.6 becomes 8..13. A scale of
            // zero would divide by zero and skips this.
            if (!antiAliasCustomBlockGlyphs_ && scale > 0) {
                minX = std::floor(scale * minX) / scale;
                minY = std::floor(scale * minY) / scale;
                maxX = std::ceil(scale * maxX) / scale;
                maxY = std::ceil(scale * maxY) / scale;
            }
            // Reversed edges give a size of zero here and the rectangle is then skipped.
            const QRectF rect(minX, minY, std::max(maxX - minX, 0.0), std::max(maxY - minY, 0.0));
            if (rect.isEmpty()) {
                continue;
            }
            QColor fill = item.foregroundColor;
            // The shade's opacity multiplies that of the text colour, so a shaded block in a
            // translucent colour becomes fainter still.
            fill.setAlphaF(static_cast<float>(std::clamp(a * blockAlphaValue(r.alpha), 0.0, 1.0)));
            painter.fillRect(rect, fill);
        }
    }
    painter.restore();
}

// Places line characters on whole device pixels, so that the strokes of neighbouring cells join,
// and converts back to view units just for the painter.
void TerminalView::drawBoxDrawings(QPainter& painter,
                                   const std::vector<BoxDrawingRenderItem>& items,
                                   QPointF lineOrigin) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const double scale = backingScaleFactor();
    const QFontMetricsF normal(fontSet_.normal, this);
    // In device pixels, and never thinner than one view unit or one pixel. At scale 2 with a font
    // line width of 1, the candidates are lround(2.7) = 3, 2 and 1, so it is 3.
    const int baseThickness =
        std::max({static_cast<int>(std::lround(scale * normal.lineWidth() * 1.35)),
                  static_cast<int>(std::lround(scale)), 1});
    // A whole number of pixels gives the cells equal widths; the lower bound keeps a tiny font
    // from producing cells of no width.
    const int cellWidthPx =
        std::max(static_cast<int>(std::lround(scale * cellDimension_.width)), 1);
    const double cellHeight =
        std::max(static_cast<int>(std::lround(scale * cellDimension_.height)), 1) / scale;
    const long originXPx = std::lround(lineOrigin.x() * scale);
    const double originY = std::lround(lineOrigin.y() * scale) / scale;
    for (std::size_t first = 0; first < items.size();) {
        const BoxDrawingRenderItem& item = items[first];
        // An agent's rules are rows of one line character: drawn as one wide cell, a run of an
        // opaque one fills the pixels of its cells one by one, with a fill or two for the row.
        int columns = item.columnWidth;
        std::size_t next = first + 1;
        if (item.foregroundColor.alpha() == 255 &&
            BoxDrawingRenderer::spansItsCell(item.codePoint)) {
            // Joins neighbours with the same character and colour: forty equal line characters in
            // columns 0 to 39 become one cell of 40 columns. The column test ends the run at a
            // gap, as between two repainted ranges.
            while (next < items.size() && items[next].codePoint == item.codePoint &&
                   items[next].column == item.column + columns &&
                   items[next].foregroundColor == item.foregroundColor) {
                columns += items[next++].columnWidth;
            }
        }
        // The column is multiplied in whole pixels and divided by the scale last, so rounding
        // errors do not add up along the row.
        const QPointF cellOrigin((originXPx + item.column * cellWidthPx) / scale, originY);
        const QSizeF cellSize(columns * cellWidthPx / scale, cellHeight);
        QColor color = item.foregroundColor;
        color.setAlphaF(std::clamp(color.alphaF(), 0.0F, 1.0F));
        BoxDrawingRenderer::draw(item.codePoint, painter, cellOrigin, cellSize, scale, color,
                                 baseThickness);
        // Continues after the joined items; next is at least first + 1, so the loop always
        // advances.
        first = next;
    }
    painter.restore();
}

} // namespace kestrix
