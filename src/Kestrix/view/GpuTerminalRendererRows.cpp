// Row and cursor draw data: where every glyph, rectangle and cursor shape lands on the pixel grid.
#include "Kestrix/view/GpuTerminalRenderer.h"

#include "Kestrix/view/CaretView.h"
#include "Kestrix/view/TerminalView.h"

#include <QFontMetricsF>

#include <cmath>
#include <numbers>

namespace kestrix {

namespace {

using RenderMode = BufferLine::RenderLineMode;

// Converted to RGB first, so a colour given in another model yields comparable components. Alpha
// is passed on separately and not multiplied in.
std::array<float, 4> toFloats(const QColor& color) {
    const QColor rgb = color.toRgb();
    return {static_cast<float>(rgb.redF()), static_cast<float>(rgb.greenF()),
            static_cast<float>(rgb.blueF()), static_cast<float>(rgb.alphaF())};
}

// Rows of single width have no clip: their records go out as they are, uncut.
void appendColorCell(std::vector<ColorCell>& output, std::array<float, 4> rect,
                     const std::array<float, 4>& color, const std::optional<ClipRect>& clip) {
    if (clip) {
        const auto cut = ClipRect::clip(rect, clip);
        if (!cut) {
            return;
        }
        rect = *cut;
    }
    const auto [x0, y0, x1, y1] = rect;
    // Cells are stored as origin and size, not as two corners. Cutting has to happen before this
    // step, while both corners are at hand.
    output.push_back(
        ColorCell{{x0, y0}, {x1 - x0, y1 - y0}, {color[0], color[1], color[2], color[3]}});
}

// texture: the atlas region's texture coordinates (AtlasRegion::textureCoordinates).
void appendTextCell(std::vector<TextCell>& output, const std::array<float, 4>& rect,
                    const std::array<float, 4>& texture, const std::array<float, 4>& color,
                    const std::optional<ClipRect>& clip) {
    std::array<float, 8> quad{rect[0],    rect[1],    rect[2],    rect[3],
                              texture[0], texture[1], texture[2], texture[3]};
    // Position and texture coordinates are cut as one, so a glyph losing half its height also
    // loses that half of its bitmap instead of being squeezed.
    if (clip) {
        const auto cut = ClipRect::clip(quad, clip);
        if (!cut) {
            return;
        }
        quad = *cut;
    }
    const auto [x0, y0, x1, y1, u0, v0, u1, v1] = quad;
    output.push_back(TextCell{{x0, y0},
                              {x1 - x0, y1 - y0},
                              {u0, v0},
                              {u1 - u0, v1 - v0},
                              {color[0], color[1], color[2], color[3]}});
}

// Two triangles sharing the diagonal from (x1, y0) to (x0, y1). The second pair of each vertex is
// unused here and stays zero.
void appendQuad(std::vector<ColorVertex>& output, float x0, float y0, float x1, float y1,
                const std::array<float, 4>& c) {
    const float corners[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& corner : corners) {
        output.push_back(ColorVertex{{corner[0], corner[1]}, {0, 0}, {c[0], c[1], c[2], c[3]}});
    }
}

// Room for a background per run, one past the last column, and a glyph per cell.
void reserveRecords(const std::vector<GpuTerminalRenderer::ShapedSegment>& shaped,
                    RowDrawData& out) {
    std::size_t runs = 1;
    std::size_t glyphs = 0;
    for (const auto& segment : shaped) {
        runs += segment.runs.size();
        for (const auto& run : segment.runs) {
            glyphs += run.source->characterCount();
        }
    }
    // Box and block glyphs may already be in the gray list at this point, so the new room is added
    // to the present size. This is capacity and no limit; the lists still grow if a character has
    // several glyphs.
    out.backgroundCells.reserve(out.backgroundCells.size() + runs);
    out.glyphCellsGray.reserve(out.glyphCellsGray.size() + glyphs);
}

// Picks the pattern from the value's flag bits. The 0x100 test comes first, so 0x300 gives dotted
// although it also meets the 0x600 test. The caller reads the doubling of the line from other
// bits.
UnderlineStyle strikethroughStyle(int value) {
    if ((value & 0x100) != 0) {
        return UnderlineStyle::dotted;
    }
    if ((value & 0x600) != 0) {
        return UnderlineStyle::dashed;
    }
    return UnderlineStyle::single;
}

} // namespace

// Lays the line out as plain rectangles centred on yCenter, each transformed and clipped by
// itself. A double style draws one line here, as the caller adds the second with its own offset.
// Patterns start afresh at x0.
void GpuTerminalRenderer::appendUnderlineSegments(
    float x0, float x1, float yCenter, float thickness, const std::array<float, 4>& color,
    UnderlineStyle style, float patternScale, RenderMode mode, const std::optional<ClipRect>& clip,
    float pivotY, std::vector<ColorCell>& output) const {
    const float half = thickness / 2;
    // The length unit of the patterns, never thinner than the line. It must be above zero or the
    // loops below would not advance; callers pass the scale as patternScale.
    const float step = std::max(thickness, patternScale);
    const auto segment = [&](float xa, float xb, float y) {
        appendColorCell(output, transformRect(xa, y - half, xb, y + half, mode, pivotY), color,
                        clip);
    };
    switch (style) {
    case UnderlineStyle::none:
        return;
    case UnderlineStyle::single:
    case UnderlineStyle::double_:
        segment(x0, x1, yCenter);
        return;
    case UnderlineStyle::curly:
        // A sine sampled once per step, with a period of four steps and a height of one step. With
        // step 2 the pieces start at x 0, 2, 4 and 6 and lie 0, +2, 0 and -2 from the centre. The
        // last piece is cut at x1.
        for (float x = x0; x < x1;) {
            const float end = std::min(x + step, x1);
            const float y =
                yCenter +
                step * static_cast<float>(std::sin(2 * std::numbers::pi * (x - x0) / (4 * step)));
            segment(x, end, y);
            x = end;
        }
        return;
    case UnderlineStyle::dotted:
        // One step drawn, two left out: from 0 to 10 with step 1 the dots are 0-1, 3-4, 6-7 and
        // 9-10.
        for (float x = x0; x < x1; x += 3 * step) {
            segment(x, std::min(x + step, x1), yCenter);
        }
        return;
    case UnderlineStyle::dashed:
        // Two steps drawn, two left out: from 0 to 10 with step 1 the dashes are 0-2, 4-6 and
        // 8-10.
        for (float x = x0; x < x1; x += 4 * step) {
            segment(x, std::min(x + 2 * step, x1), yCenter);
        }
        return;
    }
}

// Turns one buffer line into lists of cells and image draws in device pixels, with y growing
// upward. The line is first split into segments, box and block characters, images and
// placeholders, and each group then fills its own lists. The result is cached by buildDrawData, so
// whatever it depends on must be covered by the cache signature, the line's generation or the
// dirty range.
RowDrawData GpuTerminalRenderer::buildRowDrawData(int row, Buffer& buffer, int yDisp,
                                                  double cellWidth, double cellHeight,
                                                  double yOffset, double viewWidthPx, double scale,
                                                  const VirtualPlacements& virtualPlacements) {
    RowDrawData out;
    if (!terminalView_ || row < 0 || row >= buffer.lines().count()) {
        return out;
    }
    TerminalView& view = *terminalView_;
    const BufferLinePtr line = buffer.lines()[row];
    const ViewLineInfo info = view.buildAttributedString(row, *line, buffer.cols());
    const auto shaped = buildShapedSegments(info.segments);

    const double s = scale;
    const double cw = cellWidth;
    const double ch = cellHeight;
    // Bitmaps need whole pixels, and at least one, so that a tiny scale still gives an image that
    // can be created.
    const int cellWidthPx = std::max(static_cast<int>(std::lround(cw * s)), 1);
    const int cellHeightPx = std::max(static_cast<int>(std::lround(ch * s)), 1);
    // The first visible row touches the top of the view: with a height of 600 and cells of 20, row
    // == yDisp gives 600 - 20 = 580.
    const double rowBottom = view.height() - ch * (row - yDisp + 1);
    const double rowTop = rowBottom + ch;
    const double rowBottomPx = s * rowBottom;
    const double baseline = rowBottom + yOffset;
    const QFontMetricsF normalMetrics(view.fontSet().normal);
    const double underlineThickness = normalMetrics.lineWidth();
    // Rounded to whole device pixels and then taken back to view units, but not below 0.5. At
    // scale 2 a width of 0.7 gives round(1.4) / 2 = 0.5; at scale 1 a width of 0.3 would round to
    // 0 and vanish without the lower limit.
    const double lineThickness = std::max(std::round(s * underlineThickness) / s, 0.5);
    // Qt measures the underline position downward from the baseline, while y grows upward here,
    // hence the sign.
    const double underlinePosition = -normalMetrics.underlinePos();
    // In device pixels and at least one. At scale 2 with a line width of 1 the candidates are 2,
    // round(2.7) = 3 and 1, so strokes are 3 pixels thick.
    const int boxBaseThicknessPx =
        std::max({static_cast<int>(std::lround(s)),
                  static_cast<int>(std::lround(s * underlineThickness * 1.35)), 1});
    const RenderMode mode = line->renderMode;
    // The height at which a doubled row is anchored while it is stretched: the top edge for
    // doubledTop, the bottom edge for doubledDown. Other modes pass 0.
    const double pivotY = mode == RenderMode::doubledTop    ? s * rowTop
                          : mode == RenderMode::doubledDown ? rowBottomPx
                                                            : 0;
    std::optional<ClipRect> clip;
    // A line of doubled height shows half of its glyphs, and the other half would spill into the
    // neighbouring row without this clip.
    if (mode == RenderMode::doubledTop || mode == RenderMode::doubledDown) {
        clip = ClipRect{0, static_cast<float>(rowBottomPx), static_cast<float>(viewWidthPx),
                        static_cast<float>(rowBottomPx + s * ch)};
    }
    const bool antiAliasBlocks = view.antiAliasCustomBlockGlyphs();

    for (const BoxDrawingRenderItem& item : info.boxDrawings) {
        // The bitmap is made as wide as the quad it fills, a whole number of cell pixels, so its
        // columns meet the screen's pixels one to one.
        const int widthPx = cellWidthPx * item.columnWidth;
        const auto entry =
            customGlyphEntry(item.codePoint, widthPx, cellHeightPx, s, boxBaseThicknessPx, false);
        if (!entry) {
            continue;
        }
        const double x0 = item.column * cellWidthPx;
        // Rounded because rowBottomPx may be fractional, and a bitmap placed between pixels would
        // be blurred.
        const double y0 = std::round(rowBottomPx);
        const double y1 = y0 + (antiAliasBlocks ? s * ch : cellHeightPx);
        appendTextCell(out.glyphCellsGray, transformRect(x0, y0, x0 + widthPx, y1, mode, pivotY),
                       entry->region.textureCoordinates(grayscaleAtlas_->size()),
                       toFloats(item.foregroundColor), clip);
    }
    for (const BlockElementRenderItem& item : info.blockElements) {
        // With antialiasing, blocks keep the exact fractional cell positions; without it, they sit
        // on whole cell pixels. At 9.6 pixels per cell, column 5 starts at 48 in the first case
        // and at 50 in the second.
        const int widthPx =
            antiAliasBlocks ? std::max(static_cast<int>(std::lround(cw * s * item.columnWidth)), 1)
                            : cellWidthPx * item.columnWidth;
        const auto entry =
            customGlyphEntry(item.codePoint, widthPx, cellHeightPx, s, 0, antiAliasBlocks);
        if (!entry) {
            continue;
        }
        const double x0 = antiAliasBlocks ? cw * s * item.column : item.column * cellWidthPx;
        const double x1 = antiAliasBlocks ? x0 + cw * s * item.columnWidth : x0 + widthPx;
        const double y0 = antiAliasBlocks ? rowBottomPx : std::round(rowBottomPx);
        appendTextCell(out.glyphCellsGray,
                       transformRect(x0, y0, x1, y0 + cellHeightPx, mode, pivotY),
                       entry->region.textureCoordinates(grayscaleAtlas_->size()),
                       toFloats(item.foregroundColor), clip);
    }

    const RowPlacement placement{s, cw, ch, rowBottom, mode, clip, pivotY};
    appendLineImages(info.images, placement, out);
    if (!info.kittyPlaceholders.empty() && !virtualPlacements.empty()) {
        appendPlaceholderImages(info.kittyPlaceholders, virtualPlacements, placement, out);
    }

    reserveRecords(shaped, out);
    const QColor screenBackground = view.screenBackgroundColor();
    const auto nativeForeground = toFloats(view.nativeForegroundColor());
    for (const ShapedSegment& segment : shaped) {
        // Counts the characters of the runs already passed in this segment, from which each run's
        // first column follows. A segment at column 4 with two columns per character and a first
        // run of 3 characters gives that run c0 = 4 and c1 = 10, and the next run starts at 10.
        int g = 0;
        for (const ShapedRun& run : segment.runs) {
            const int n = static_cast<int>(run.source->characterCount());
            if (n == 0) {
                continue;
            }
            const int c0 = segment.segment->column + g * segment.segment->columnWidth;
            const int c1 = c0 + n * segment.segment->columnWidth;
            g += n;
            const TextAttributes& attributes = *run.attributes;
            // A selection hides the run's own background. Runs with neither colour add no cell.
            const std::optional<QColor> color = attributes.selectionBackgroundColor
                                                    ? attributes.selectionBackgroundColor
                                                    : attributes.backgroundColor;
            if (!color || c1 <= c0) {
                continue;
            }
            double x1 = cw * s * c1;
            // The columns seldom fill the view exactly, so the run reaching the last column also
            // takes care of the rest. With 80 columns of 10 pixels in a view of 807, the 7 left
            // over get the screen background. If the run has that same colour, its own cell is
            // widened instead and no second one is needed.
            if (c1 >= buffer.cols()) {
                if (*color == screenBackground) {
                    x1 = viewWidthPx;
                } else if (x1 < viewWidthPx) {
                    appendColorCell(out.backgroundCells,
                                    transformRect(x1, rowBottomPx, viewWidthPx,
                                                  rowBottomPx + s * ch, mode, pivotY),
                                    toFloats(screenBackground), clip);
                }
            }
            appendColorCell(
                out.backgroundCells,
                transformRect(cw * s * c0, rowBottomPx, x1, rowBottomPx + s * ch, mode, pivotY),
                toFloats(*color), clip);
        }
    }

    for (const ShapedSegment& segment : shaped) {
        const int columnWidth = segment.segment->columnWidth;
        int g = 0;
        for (const ShapedRun& run : segment.runs) {
            const int n = static_cast<int>(run.source->characterCount());
            if (n == 0) {
                continue;
            }
            const int c0 = segment.segment->column + g * columnWidth;
            // Advanced before the test for concealed text, so that the runs after a hidden one
            // keep their columns.
            g += n;
            const TextAttributes& attributes = *run.attributes;
            // Skips the decorations below as well as the glyphs; the background was already added
            // in the pass above.
            if (attributes.concealed) {
                continue;
            }
            const auto foreground = attributes.foregroundColor
                                        ? toFloats(*attributes.foregroundColor)
                                        : nativeForeground;
            const ShaperCache::GlyphRun* lastRun = nullptr;
            const ScaledFont* scaled = nullptr;
            forEachPlacedGlyph(run, [&](const PlacedGlyph& placed) {
                // Glyphs of one shaped run share a font, so the lookup is repeated just when the
                // run changes.
                if (placed.glyphRun != lastRun) {
                    scaled = &scaledFontFor(placed.glyphRun->font, s);
                    lastRun = placed.glyphRun;
                }
                const GlyphEntry* entry = glyphEntry(*scaled, placed.glyph);
                // Glyphs that could not be stored or have an empty bitmap add no cell, and the
                // rest of the run goes on.
                if (!entry || entry->size.width() <= 0 || entry->size.height() <= 0) {
                    return;
                }
                const int c = c0 + placed.character * columnWidth;
                // Whole pixels from the cell's edge keep the bitmap unfiltered.
                const double x0 =
                    s * cw * c + std::round(s * placed.offset.x()) + entry->bearing.x();
                // Vertical placement adds the shaped offset to the baseline in view units; the
                // bearing is in bitmap pixels already and is therefore added after scaling.
                const double y0 = s * (baseline + placed.offset.y()) + entry->bearing.y();
                std::optional<ClipRect> glyphClip = clip;
                // A cluster is held to its own columns so that it cannot run into the next
                // character. Vertically it may reach one row up and one down, which leaves room
                // for stacked marks: with rows of 40 pixels and rowBottomPx 400, the limits are
                // 360 and 480. In doubled rows the row's clip applies on top.
                if (placed.inCluster) {
                    const auto [x0Cells, y0Cells, x1Cells, y1Cells] =
                        transformRect(s * cw * c, rowBottomPx - s * ch, s * cw * (c + columnWidth),
                                      rowBottomPx + 2 * s * ch, mode, pivotY);
                    glyphClip =
                        ClipRect::intersect(clip, ClipRect{x0Cells, y0Cells, x1Cells, y1Cells});
                }
                // Colour bitmaps bring their own colours and go to a separate list, because they
                // live in a different atlas. They carry white in place of the text colour.
                appendTextCell(entry->isColor ? out.glyphCellsColor : out.glyphCellsGray,
                               transformRect(x0, y0, x0 + entry->size.width(),
                                             y0 + entry->size.height(), mode, pivotY),
                               entry->textureCoordinates,
                               entry->isColor ? std::array<float, 4>{1, 1, 1, 1} : foreground,
                               glyphClip);
            });

            // Draws one kind of line under, through or over the run, character by character.
            // yCenterFor gives the height in view units, and the scaling to pixels happens here.
            const auto decorate = [&](UnderlineStyle style, const std::array<float, 4>& color,
                                      double thickness, auto yCenterFor, bool second,
                                      double secondOffset) {
                for (int k = 0; k < n; ++k) {
                    const int c = c0 + k * columnWidth;
                    const double glyphY = 0;
                    const auto x0 = static_cast<float>(s * cw * c);
                    const auto x1 = static_cast<float>(s * (cw * c + std::ceil(cw)));
                    const double y = yCenterFor(glyphY);
                    appendUnderlineSegments(x0, x1, static_cast<float>(s * y),
                                            static_cast<float>(s * thickness), color, style,
                                            static_cast<float>(s), mode, clip,
                                            static_cast<float>(pivotY), out.decorationCells);
                    // The second line of a double one lies below the first, y growing upward. A
                    // double style is replaced by single, since appendUnderlineSegments would
                    // treat both alike.
                    if (second) {
                        appendUnderlineSegments(
                            x0, x1, static_cast<float>(s * (y - secondOffset)),
                            static_cast<float>(s * thickness), color,
                            style == UnderlineStyle::double_ ? UnderlineStyle::single : style,
                            static_cast<float>(s), mode, clip, static_cast<float>(pivotY),
                            out.decorationCells);
                    }
                }
            };
            if (attributes.underlineStyle && *attributes.underlineStyle != 0) {
                const UnderlineStyle style = resolveUnderlineStyle(attributes);
                const auto color = attributes.underlineColor ? toFloats(*attributes.underlineColor)
                                                             : nativeForeground;
                // A double underline is two single ones whose centres are thickness + 1 apart,
                // which leaves a gap of one unit between them whatever the thickness.
                decorate(
                    style == UnderlineStyle::double_ ? UnderlineStyle::single : style, color,
                    lineThickness,
                    [&](double glyphY) { return underlinePosition + baseline + glyphY; },
                    style == UnderlineStyle::double_, lineThickness + 1.0);
            }
            if (attributes.strikethroughStyle && *attributes.strikethroughStyle != 0) {
                const int value = *attributes.strikethroughStyle;
                const QFontMetricsF runMetrics(attributes.font);
                // Taken from the run's own font and not from the normal one, so the stroke suits
                // the size and weight it crosses. Rounded like lineThickness.
                const double t = std::max(std::round(s * runMetrics.lineWidth()) / s, 0.5);
                const auto color = attributes.strikethroughColor
                                       ? toFloats(*attributes.strikethroughColor)
                                       : nativeForeground;
                // The centre lies half the height of the small letters above the baseline, raised
                // by half the stroke: an x-height of 8 and a thickness of 1 give 4.5. Both bits of
                // 0x09 must be set for a second line; 0x01 alone gives one.
                decorate(
                    strikethroughStyle(value), color, t,
                    [&](double glyphY) {
                        return (runMetrics.xHeight() + t) * 0.5 + baseline + glyphY;
                    },
                    (value & 0x09) == 0x09, t + 1.0);
            }
            // The centre is half a thickness below the row's top, so the line stays inside its row
            // and no neighbour has to be redrawn for it.
            if (attributes.overline) {
                decorate(
                    UnderlineStyle::single, foreground, lineThickness,
                    [&](double) { return rowTop - lineThickness / 2; }, false, 0.0);
            }
        }
    }
    return out;
}

// Builds the cursor's shape and, for a filled block, the character on it in the caret's text
// colour. It comes out empty when the cursor is hidden, out of view or in the dark phase of its
// blinking. The caller passes the same metrics it used for the rows, so both characters share one
// baseline.
CursorDrawData GpuTerminalRenderer::buildCursorDrawData(double scale, double cellWidth,
                                                        double cellHeight, double lineDescent,
                                                        double lineLeading, int yDisp, int firstRow,
                                                        int lastRow) {
    CursorDrawData out;
    if (!terminalView_) {
        return out;
    }
    TerminalView& view = *terminalView_;
    Terminal& terminal = view.terminal();
    Buffer& buffer = terminal.buffer();
    // The cursor belongs to the live screen, not to the scrolled view. With yBase 200 and y 5 it
    // is on row 205, so a view scrolled back to rows 150 to 173 shows none.
    const int r = buffer.yBase() + buffer.y();
    const int x = buffer.x();
    if (terminal.cursorHidden || r < 0 || r < firstRow || r > lastRow ||
        r >= buffer.lines().count() || x < 0 || x >= buffer.cols()) {
        return out;
    }
    const CursorStyle style = terminal.options().cursorStyle;
    const bool blinking = style == CursorStyle::blinkBlock ||
                          style == CursorStyle::blinkUnderline || style == CursorStyle::blinkBar;
    // Tested before the focus, so a blinking style also blinks as an outline.
    if (blinking && !cursorBlinkOn_) {
        return out;
    }
    const double s = scale;
    const BufferLinePtr line = buffer.lines()[r];
    const double rowBottom = view.height() - cellHeight * (r - yDisp + 1);
    // In lines of doubled width each column takes two cells on screen: with cells of 10 at scale
    // 2, column 3 starts at 120 instead of 60.
    const int w = line->renderMode == RenderMode::single ? 1 : 2;
    const auto x0 = static_cast<float>(s * cellWidth * w * x);
    const auto x1 = static_cast<float>(x0 + s * cellWidth);
    const auto y0 = static_cast<float>(s * rowBottom);
    const auto y1 = static_cast<float>(y0 + s * cellHeight);
    const QColor caretColor = view.caretColor();
    const auto color = toFloats(caretColor);
    const bool focused = !view.caretViewTracksFocus() || view.hasFocus();

    // Without focus each style becomes the same hollow frame. The upright bars stop short of the
    // horizontal ones, so no corner is covered twice, which would show with a translucent caret
    // colour.
    if (!focused) {
        const auto t = static_cast<float>(std::max(3 * s, 1.0));
        appendQuad(out.colorVertices, x0, y0, x1, y0 + t, color);
        appendQuad(out.colorVertices, x0, y1 - t, x1, y1, color);
        appendQuad(out.colorVertices, x0, y0 + t, x0 + t, y1 - t, color);
        appendQuad(out.colorVertices, x1 - t, y0 + t, x1, y1 - t, color);
        return out;
    }
    // Two view units thick, and never less than one device pixel.
    const auto t = static_cast<float>(std::max(2 * s, 1.0));
    switch (style) {
    case CursorStyle::blinkUnderline:
    case CursorStyle::steadyUnderline:
        appendQuad(out.colorVertices, x0, y0, x1, y0 + t, color);
        return out;
    case CursorStyle::blinkBar:
    case CursorStyle::steadyBar:
        appendQuad(out.colorVertices, x0, y0, x0 + t, y1, color);
        return out;
    case CursorStyle::blinkBlock:
    case CursorStyle::steadyBlock:
        // The filled block covers the character already drawn in the row, so this style goes on
        // below to draw it again. The other styles leave it visible and return.
        appendQuad(out.colorVertices, x0, y0, x1, y1, color);
        break;
    }

    const CharData& cell = (*line)[std::min(x, std::max(line->dataSize() - 1, 0))];
    const QColor textColor = view.caretTextColor().value_or(view.nativeForegroundColor());
    const TextAttributes attributes =
        view.getAttributedValue(cell.attribute, caretColor, textColor);
    const QString text = QString::fromStdU32String(terminal.getCharacter(cell));
    const auto shaped = shaperCache_.shape(text, attributes.font);
    // Without shaped text the block is still drawn, just with no character on it.
    if (!shaped) {
        return out;
    }
    const auto textFloats = toFloats(textColor);
    for (const ShaperCache::GlyphRun& glyphRun : shaped->glyphRuns) {
        const ScaledFont& scaled = scaledFontFor(glyphRun.font, s);
        for (qsizetype k = 0; k < glyphRun.glyphs.size(); ++k) {
            const GlyphEntry* entry = glyphEntry(scaled, glyphRun.glyphs[k]);
            if (!entry || entry->size.width() <= 0 || entry->size.height() <= 0) {
                continue;
            }
            const double gx0 = entry->bearing.x() + s * cellWidth * w * x;
            const double gx1 = gx0 + entry->size.width();
            // The rounded-up descent and leading equal the yOffset of the rows, so the character
            // does not shift when the cursor moves onto it.
            const double gy0 = entry->bearing.y() + s * (std::ceil(lineDescent + lineLeading) +
                                                         rowBottom + glyphRun.positions[k].y());
            const double gy1 = gy0 + entry->size.height();
            // Cut to the block, because the text colour is chosen to be read against the caret
            // colour. Whatever reaches beyond keeps the look it has in the row.
            const auto qx0 = static_cast<float>(std::max<double>(gx0, x0));
            const auto qx1 = static_cast<float>(std::min<double>(gx1, x1));
            const auto qy0 = static_cast<float>(std::max<double>(gy0, y0));
            const auto qy1 = static_cast<float>(std::min<double>(gy1, y1));
            // A glyph lying wholly outside the block leaves an empty or reversed quad and is left
            // out.
            if (!(qx0 < qx1 && qy0 < qy1)) {
                continue;
            }
            const double side = atlasFor(*entry).size();
            const AtlasRegion& region = entry->region;
            // Texture coordinates follow the cut edges in proportion. A region at x 100 and 20
            // wide, drawn from 50 to 70 and cut at 55, starts at (100 + 20 * 5 / 20) / 1024 = 105
            // / 1024 in an atlas of side 1024.
            const auto u = [&](double qx) {
                return static_cast<float>((region.x + region.width * (qx - gx0) / (gx1 - gx0)) /
                                          side);
            };
            const auto v = [&](double qy) {
                return static_cast<float>((region.y + region.height * (qy - gy0) / (gy1 - gy0)) /
                                          side);
            };
            const std::array<float, 4> c =
                entry->isColor ? std::array<float, 4>{1, 1, 1, 1} : textFloats;
            // Kept apart by atlas like the row's glyph cells, as one list is drawn with one
            // texture.
            auto& list = entry->isColor ? out.glyphVerticesColor : out.glyphVerticesGray;
            const float corners[6][2] = {{qx0, qy0}, {qx1, qy0}, {qx0, qy1},
                                         {qx1, qy0}, {qx1, qy1}, {qx0, qy1}};
            for (const auto& corner : corners) {
                list.push_back(GlyphVertex{{corner[0], corner[1]},
                                           {u(corner[0]), v(corner[1])},
                                           {c[0], c[1], c[2], c[3]}});
            }
        }
    }
    return out;
}

} // namespace kestrix
