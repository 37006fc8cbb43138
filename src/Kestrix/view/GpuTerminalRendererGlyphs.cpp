// Shaping, scaled fonts and the glyph caches of the GPU renderer.
#include "Kestrix/view/GpuTerminalRenderer.h"

#include "Kestrix/view/BlockElementMapping.h"
#include "Kestrix/view/BoxDrawingRenderer.h"
#include "Kestrix/view/TerminalView.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace kestrix {

namespace {

// The face's name and the style Qt drew it in: a face without an italic is slanted (and one
// without a bold emboldened) by Qt, under the upright face's name.
QString fontName(const QRawFont& font) {
    return font.familyName() + QLatin1Char(' ') + font.styleName() + QLatin1Char(' ') +
           QString::number(font.style()) + QLatin1Char(' ') + QString::number(font.weight());
}

// Copies width * 4 bytes from each scan line, top line first, so the result has no padding between
// lines. The image must have 32 bits per pixel.
QByteArray imageBytes(const QImage& image) {
    QByteArray pixels;
    pixels.reserve(static_cast<qsizetype>(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y) {
        pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    }
    return pixels;
}

// Rectangles are given in eighths of the cell, so x1 = 4 in a cell 9 wide ends at 4.5. Without
// antialiasing the edges snap outward to whole device pixels: at scale 1 a left half ends at
// ceil(4.5) = 5 and a right half starts at floor(4.5) = 4. Halves therefore overlap by a pixel and
// leave no seam.
void drawBlockElement(QPainter& painter, const std::vector<BlockElementRect>& rects, double w,
                      double h, double scale, bool antiAlias) {
    painter.setRenderHint(QPainter::Antialiasing, antiAlias);
    for (const BlockElementRect& rect : rects) {
        double x0 = w / 8 * rect.x0;
        double x1 = w / 8 * rect.x1;
        double y0 = h / 8 * rect.y0;
        double y1 = h / 8 * rect.y1;
        if (!antiAlias) {
            x0 = std::floor(scale * x0) / scale;
            y0 = std::floor(scale * y0) / scale;
            x1 = std::ceil(scale * x1) / scale;
            y1 = std::ceil(scale * y1) / scale;
        }
        if (x1 <= x0 || y1 <= y0) {
            continue;
        }
        // Painted white with the shade in the alpha channel, as the text colour is supplied with
        // the cell that shows the bitmap.
        QColor white(Qt::white);
        white.setAlphaF(std::min(blockAlphaValue(rect.alpha), 1.0));
        painter.fillRect(QRectF(x0, y0, x1 - x0, y1 - y0), white);
    }
}

} // namespace

// The result points into the given segments and their runs, so these must outlive it;
// buildRowDrawData keeps them in its ViewLineInfo. A run that cannot be shaped stays in the list
// with no glyphs, because its characters still count towards the columns of the runs after it.
// Segments without runs are dropped.
std::vector<GpuTerminalRenderer::ShapedSegment>
GpuTerminalRenderer::buildShapedSegments(const std::vector<ViewLineSegment>& segments) {
    std::vector<ShapedSegment> shaped;
    for (const ViewLineSegment& segment : segments) {
        ShapedSegment result{&segment, {}};
        for (const AttributedRun& run : segment.attributedString) {
            const QFont& font =
                run.attributes ? run.attributes->font : terminalView_->fontSet().normal;
            result.runs.push_back(
                ShapedRun{&run, run.attributes,
                          shaperCache_.shape(run.text, font).value_or(ShaperCache::Run{})});
        }
        if (!result.runs.empty()) {
            shaped.push_back(std::move(result));
        }
    }
    return shaped;
}

// Calls place with the index of the character in the run, not with a running glyph number. Spaces
// are skipped but still counted, so "a b" reports the indexes 0 and 2 and the b lands in its own
// cell.
void GpuTerminalRenderer::forEachGlyphAlone(const ShapedRun& run,
                                            const std::function<void(const PlacedGlyph&)>& place) {
    // Qt gathers a line's glyphs by font, so their order says nothing of their cells. Each
    // character is shaped on its own (cached), its glyphs placed from its cell.
    const int characters = static_cast<int>(run.source->characterCount());
    const QFont& font = run.attributes ? run.attributes->font : terminalView_->fontSet().normal;
    for (int i = 0; i < characters; ++i) {
        const QStringView character = run.source->character(static_cast<std::size_t>(i));
        if (character == u" ") {
            continue;
        }
        const auto alone = shaperCache_.shape(character.toString(), font);
        if (!alone) {
            continue;
        }
        // One flag for all glyphs of the character; the row builder uses it to clip them to the
        // cell.
        const bool inCluster = isCluster(character);
        for (const ShaperCache::GlyphRun& glyphRun : alone->glyphRuns) {
            for (qsizetype k = 0; k < glyphRun.glyphs.size(); ++k) {
                place({i, &glyphRun, glyphRun.glyphs[k], glyphRun.positions[k], inCluster});
            }
        }
    }
}

// Works in steps: a lookup by font and scale, then by face name and target size so that equal
// faces share one scaled font, then the glyph table of that face. A 12 pixel font at scale 2
// becomes a 24 pixel font. The result keeps a pointer into glyphCache_, so a table may be emptied
// but must not be removed while scaledFonts_ refers to it.
const GpuTerminalRenderer::ScaledFont& GpuTerminalRenderer::scaledFontFor(const QRawFont& font,
                                                                          double scale) {
    return scaledFonts_.valueOf({font, scale}, [&](const auto&) {
        const GlyphKey key{fontNames_.valueOf(font, fontName), font.pixelSize() * scale, 0};
        const auto found = scaledFontCache_.constFind(key);
        QRawFont scaled = found != scaledFontCache_.constEnd() ? *found : font;
        if (found == scaledFontCache_.constEnd()) {
            scaled.setPixelSize(font.pixelSize() * scale);
            scaledFontCache_.insert(key, scaled);
        }
        const GlyphKey tableKey{fontNames_.valueOf(scaled, fontName), scaled.pixelSize(), 0};
        return ScaledFont{scaled, &glyphCache_[tableKey]};
    });
}

// Called when an atlas has grown or been reset, since stored regions and coordinates no longer
// hold. Tables are cleared in place to keep the pointers in ScaledFont valid. The flag tells
// buildDrawData that rows it has already collected are outdated.
void GpuTerminalRenderer::invalidateGlyphs() {
    for (auto& [font, table] : glyphCache_) {
        table.clear();
    }
    customGlyphCache_.clear();
    rowCache_.clear();
    atlasResetDuringBuild_ = true;
}

GlyphAtlas& GpuTerminalRenderer::atlasFor(const GlyphEntry& entry) {
    return entry.atlasKind == GlyphAtlasKind::color ? *colorAtlas_ : *grayscaleAtlas_;
}

// Looks the glyph up and, on a miss, rasterizes it and stores it in the atlas for its kind. Null
// means no bitmap or no room, and as neither is remembered, the next request tries again. The
// pointer leads into a table that a later miss may clear, so read it before asking for another
// glyph.
const GlyphEntry* GpuTerminalRenderer::glyphEntry(const ScaledFont& font, quint32 glyph) {
    GlyphTable& table = *font.glyphs;
    if (const GlyphEntry* found = table.find(glyph)) {
        return found;
    }
    const auto bitmap = rasterizer_.rasterize(font.font, glyph);
    if (!bitmap) {
        return nullptr;
    }
    GlyphAtlas& atlas = bitmap->isColor ? *colorAtlas_ : *grayscaleAtlas_;
    // Texture coordinates are fractions of the atlas side: x = 100 is 0.098 of 1024 but 0.049 of
    // 2048. Growth therefore outdates the stored ones even where the pixels keep their place.
    const int sizeBefore = atlas.size();
    const auto region = atlas.ensureRegion(bitmap->width, bitmap->height);
    if (!region) {
        return nullptr;
    }
    // Must precede the insertion below, or the new entry would be cleared with the old ones.
    if (atlas.size() != sizeBefore || atlas.didReset()) {
        invalidateGlyphs();
    }
    atlas.write(*region, bitmap->pixels, bitmap->width, bitmap->height);
    const GlyphEntry entry{*region,
                           QSize(bitmap->width, bitmap->height),
                           bitmap->bearing,
                           bitmap->isColor,
                           bitmap->isColor ? GlyphAtlasKind::color : GlyphAtlasKind::grayscale,
                           region->textureCoordinates(atlas.size())};
    return &table.insert(glyph, entry);
}

// Draws box and block characters itself instead of taking them from a font, and caches them by
// everything in the key. Code points outside both ranges, empty cells and a full atlas give
// nullopt. The entry is returned by value, so it survives a later clearing of the cache.
std::optional<GpuTerminalRenderer::CustomGlyphEntry>
GpuTerminalRenderer::customGlyphEntry(quint32 codePoint, int cellWidthPx, int cellHeightPx,
                                      double scale, int baseThicknessPx, bool antiAlias) {
    const CustomGlyphKey key{codePoint,
                             cellWidthPx,
                             cellHeightPx,
                             baseThicknessPx,
                             std::max(static_cast<int>(std::lround(scale)), 1),
                             antiAlias};
    if (const auto found = customGlyphCache_.constFind(key);
        found != customGlyphCache_.constEnd()) {
        return *found;
    }
    if (cellWidthPx <= 0 || cellHeightPx <= 0) {
        return std::nullopt;
    }
    QImage image(cellWidthPx, cellHeightPx, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return std::nullopt;
    }
    image.fill(Qt::transparent);
    // The painter is scaled, so drawing uses view units: a cell of 20 pixels at scale 2 is 10
    // wide.
    const double w = cellWidthPx / scale;
    const double h = cellHeightPx / scale;
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter painter(&image);
        painter.scale(scale, scale);
        if (BoxDrawingRenderer::covers(codePoint)) {
            painter.setRenderHint(QPainter::Antialiasing, false);
            BoxDrawingRenderer::draw(codePoint, painter, QPointF(0, 0), QSizeF(w, h), scale,
                                     QColor(Qt::white), baseThicknessPx);
        } else if (codePoint >= 0x2580 && codePoint <= 0x259F) {
            const auto* rects = BlockElementMapping::rects(codePoint);
            if (rects == nullptr) {
                return std::nullopt;
            }
            drawBlockElement(painter, *rects, w, h, scale, antiAlias);
        } else {
            return std::nullopt;
        }
    }
    const int sizeBefore = grayscaleAtlas_->size();
    const auto region = grayscaleAtlas_->ensureRegion(cellWidthPx, cellHeightPx);
    if (!region) {
        return std::nullopt;
    }
    // As in glyphEntry, the caches are cleared before the new entry goes in.
    if (grayscaleAtlas_->size() != sizeBefore || grayscaleAtlas_->didReset()) {
        invalidateGlyphs();
    }
    grayscaleAtlas_->write(*region, imageBytes(image), cellWidthPx, cellHeightPx);
    const CustomGlyphEntry entry{*region, QSize(cellWidthPx, cellHeightPx)};
    customGlyphCache_.insert(key, entry);
    return entry;
}

} // namespace kestrix
