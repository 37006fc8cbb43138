// Images on the GPU: textures of line images and Kitty images, their quads and their draws.
#include "Kestrix/view/GpuTerminalRenderer.h"

#include "Kestrix/engine/Fnv1a.h"
#include "Kestrix/view/LineImage.h"
#include "Kestrix/view/LineImageLayers.h"
#include "Kestrix/view/TerminalView.h"

#include <algorithm>

namespace kestrix {

namespace {

// Bounds the hashing done for each image on every frame. A change beyond these bytes has to show
// in the byte size or the content hash.
constexpr std::size_t headHashLimit = 64;

} // namespace

// Hashes at most limit bytes: with a limit of 64, a payload of 10 bytes is hashed whole and one of
// 5000 by its first 64. Empty input gives 0 without touching the data pointer.
uint32_t GpuTerminalRenderer::hashBytes(std::span<const uint8_t> bytes, std::size_t limit) {
    const std::size_t count = std::min(bytes.size(), limit);
    return count == 0 ? 0 : fnv1a<uint32_t>(bytes.data(), count);
}

// A cheap fingerprint that tells whether the image stored under an id is still the one its texture
// was made from. For PNG the payload's width and height are left out as 0, so they cannot make two
// signatures differ.
KittyImageSignature GpuTerminalRenderer::kittySignature(const KittyGraphicsImage& image) {
    const KittyGraphicsPayload& payload = image.payload;
    const bool png = payload.isPng();
    return KittyImageSignature{static_cast<uint8_t>(png ? 1 : 2),
                               png ? 0 : payload.width,
                               png ? 0 : payload.height,
                               payload.byteSize(),
                               hashBytes(payload.bytes, headHashLimit),
                               image.contentHash};
}

// Serves images that are a LineImage and returns null for other kinds. Textures are cached per
// image object, and pruneKittyTextureCache removes those whose image has gone. A failed upload is
// not cached, so it is tried again when the row is next built.
GpuTexturePtr GpuTerminalRenderer::texture(const TerminalImagePtr& image) {
    const auto* line = dynamic_cast<const LineImage*>(image.get());
    if (line == nullptr) {
        return nullptr;
    }
    if (const auto found = imageTextureCache_.find(image); found != imageTextureCache_.end()) {
        return found->second;
    }
    GpuTexturePtr made = GpuTexture::fromImage(gl_, line->image());
    if (made) {
        imageTextureCache_.emplace(image, made);
    }
    return made;
}

// Returns the cached texture if its signature still matches the stored image, and otherwise
// decodes and uploads again, replacing the entry under the same id. An unknown id, a failed decode
// or a failed upload gives null, and the old entry is then left as it is.
GpuTexturePtr GpuTerminalRenderer::kittyTexture(uint32_t imageId) {
    if (!terminalView_) {
        return nullptr;
    }
    const auto& images = terminalView_->terminal().kittyGraphicsState.imagesById;
    const auto stored = images.find(imageId);
    if (stored == images.end()) {
        return nullptr;
    }
    const KittyImageSignature signature = kittySignature(stored->second);
    if (const auto found = kittyTextureCache_.find(imageId);
        found != kittyTextureCache_.end() && found->second.signature == signature) {
        return found->second.texture;
    }
    TerminalView::ImageCache decoded;
    const std::optional<QImage> image = terminalView_->kittyPlaceholderImage(imageId, decoded);
    GpuTexturePtr made = image ? GpuTexture::fromImage(gl_, *image) : nullptr;
    if (made) {
        kittyTextureCache_.insert_or_assign(imageId, KittyTextureEntry{signature, made});
    }
    return made;
}

// Runs at the start of each frame. Drops textures whose line image has expired, and Kitty textures
// whose id is gone or now stands for other contents.
void GpuTerminalRenderer::pruneKittyTextureCache() {
    std::erase_if(imageTextureCache_, [](const auto& item) { return item.first.expired(); });
    if (!terminalView_) {
        kittyTextureCache_.clear();
        return;
    }
    const auto& images = terminalView_->terminal().kittyGraphicsState.imagesById;
    // Set by replaced images, not by removed ones, and once set it stays set for the rest of the
    // pass.
    bool contentsChanged = false;
    std::erase_if(kittyTextureCache_, [&](const auto& item) {
        const auto stored = images.find(item.first);
        if (stored == images.end()) {
            return true;
        }
        const bool changed = kittySignature(stored->second) != item.second.signature;
        contentsChanged = contentsChanged || changed;
        return changed;
    });
    // An image re-sent under its old id leaves the placeholder cells as they were, so cached rows
    // would go on drawing the old texture.
    if (contentsChanged) {
        rowCache_.clear();
    }
}

// Turns a rectangle in view units into six vertices in device pixels. The line's mode is applied
// first and the clip second, and the clip cuts position and texture coordinates together so the
// visible part is not stretched. Nothing is returned when the clip leaves nothing.
std::optional<ImageDraw> GpuTerminalRenderer::imageDraw(const GpuTexturePtr& texture,
                                                        const QRectF& rect, const QRectF& uvRect,
                                                        BufferLine::RenderLineMode mode,
                                                        const std::optional<ClipRect>& clip,
                                                        double pivotY, double scale) {
    const auto [x0, y0, x1, y1] =
        transformRect(scale * rect.x(), scale * rect.y(), scale * (rect.x() + rect.width()),
                      scale * (rect.y() + rect.height()), mode, pivotY);
    const auto cut =
        ClipRect::clip(std::array<float, 8>{x0, y0, x1, y1, static_cast<float>(uvRect.x()),
                                            static_cast<float>(uvRect.y()),
                                            static_cast<float>(uvRect.x() + uvRect.width()),
                                            static_cast<float>(uvRect.y() + uvRect.height())},
                       clip);
    if (!cut) {
        return std::nullopt;
    }
    const auto [left, bottom, right, top, u0, v0, u1, v1] = *cut;
    // Two triangles sharing the diagonal from bottom right to top left. The lower edge takes v0
    // and the upper edge v1.
    const float corners[6][4] = {{left, bottom, u0, v0}, {right, bottom, u1, v0},
                                 {left, top, u0, v1},    {right, bottom, u1, v0},
                                 {right, top, u1, v1},   {left, top, u0, v1}};
    ImageDraw draw{texture, {}};
    draw.vertices.reserve(6);
    for (const auto& c : corners) {
        // White vertices, as an image has no text colour to bring along.
        draw.vertices.push_back(GlyphVertex{{c[0], c[1]}, {c[2], c[3]}, {1, 1, 1, 1}});
    }
    return draw;
}

// Sorts the row's images into the three layers of LineImageLayers and keeps their order within
// each. An image without a texture is skipped and the rest go on.
void GpuTerminalRenderer::appendLineImages(
    const std::optional<std::vector<TerminalImagePtr>>& images, const RowPlacement& placement,
    RowDrawData& out) {
    const LineImageLayers layers = LineImageLayers::split(images);
    const double backingScale = terminalView_->backingScaleFactor();
    const double rowTop = placement.rowBottom + placement.cellHeight;
    const auto append = [&](const std::vector<TerminalImagePtr>& list,
                            std::vector<ImageDraw>& into) {
        for (const TerminalImagePtr& image : list) {
            const GpuTexturePtr made = texture(image);
            if (!made) {
                continue;
            }
            // Kitty offsets reach right and down into the first cell; y grows upward here.
            const KittyPlacementImage* kitty = image->kittyPlacement();
            const bool isKitty = kitty != nullptr && kitty->kittyIsKitty;
            const double dx = isKitty ? kitty->kittyPixelOffsetX / backingScale : 0;
            const double dy = isKitty ? kitty->kittyPixelOffsetY / backingScale : 0;
            // Images hang down from the top of the row. With rowTop 500, a height of 40 and an
            // offset dy of 4, the rectangle runs from 456 to 496, and a tall image reaches below
            // its own row.
            const QRectF rect(placement.cellWidth * image->col() + dx,
                              rowTop - image->pixelHeight() - dy, image->pixelWidth(),
                              image->pixelHeight());
            if (auto draw = imageDraw(made, rect, QRectF(0, 0, 1, 1), placement.mode,
                                      placement.clip, placement.pivotY, placement.scale)) {
                into.push_back(std::move(*draw));
            }
        }
    };
    append(layers.under, out.underImageDraws);
    append(layers.over, out.overImageDraws);
    append(layers.other, out.otherImageDraws);
}

// Each placeholder cell draws its own slice of the image, so a placement of several rows is put
// together from rows that are cached apart. Take cells 20 high, rowBottom 100 and a placement of 3
// rows: the cell with placeholderRow 0 puts the whole at 100 + 0 - 40 = 60, reaching up to 120.
// The cell itself covers 100 to 120, the topmost third.
void GpuTerminalRenderer::appendPlaceholderImages(const std::vector<KittyPlaceholderCell>& cells,
                                                  const VirtualPlacements& virtualPlacements,
                                                  const RowPlacement& placement, RowDrawData& out) {
    const double backingScale = terminalView_->backingScaleFactor();
    const double cw = placement.cellWidth;
    const double ch = placement.cellHeight;
    for (const KittyPlaceholderCell& cell : cells) {
        const KittyPlacementRecord* record = TerminalView::placementFor(cell, virtualPlacements);
        if (record == nullptr) {
            continue;
        }
        const GpuTexturePtr made = kittyTexture(cell.imageId);
        if (!made) {
            continue;
        }
        // The whole placement, placed so that this cell shows its own slice of it.
        const QRectF whole(
            record->pixelOffsetX / backingScale + cw * (cell.col - cell.placeholderCol),
            placement.rowBottom - record->pixelOffsetY / backingScale + ch * cell.placeholderRow -
                ch * static_cast<double>(record->rows - 1),
            cw * static_cast<double>(record->cols), ch * static_cast<double>(record->rows));
        // A placement without columns or rows has no area to fit the image into.
        if (whole.width() <= 0 || whole.height() <= 0) {
            continue;
        }
        // Dividing by the scale turns texture pixels into view units, the units of the placement
        // rectangle.
        const QRectF fitted = TerminalView::kittyAspectFitRect(
            QSizeF(made->width() / placement.scale, made->height() / placement.scale), whole);
        const QRectF visible =
            fitted.intersected(QRectF(cw * cell.col, placement.rowBottom, cw, ch));
        // Fitting by aspect ratio can leave bands at the sides, and cells lying wholly in a band
        // draw nothing.
        if (visible.isEmpty()) {
            continue;
        }
        // The slice as fractions of the fitted image. Y grows upward, so top() is the lower edge
        // here: in a fitted image from 60 to 120, the slice from 100 to 120 gets vMin = 40 / 60
        // and a height of 1/3.
        const double uMin = (visible.left() - fitted.left()) / fitted.width();
        const double vMin = (visible.top() - fitted.top()) / fitted.height();
        const QRectF uvRect(uMin, vMin, (visible.right() - fitted.left()) / fitted.width() - uMin,
                            (visible.bottom() - fitted.top()) / fitted.height() - vMin);
        if (auto draw = imageDraw(made, visible, uvRect, placement.mode, placement.clip,
                                  placement.pivotY, placement.scale)) {
            out.placeholderImageDraws.push_back(std::move(*draw));
        }
    }
}

// Draws one layer for all rows; the member pointer picks which of a row's image lists that is.
// Each image needs its own call because each binds its own texture.
void GpuTerminalRenderer::drawImageRows(const std::vector<RowDrawBuffers>& rows,
                                        std::vector<ImageDrawBuffer> RowDrawBuffers::*list,
                                        QSizeF viewport) {
    for (const RowDrawBuffers& row : rows) {
        for (const ImageDrawBuffer& draw : row.*list) {
            pipelines_->draw(GpuPipelines::Pipeline::text, *draw.buffer, draw.vertexCount, viewport,
                             draw.texture->id());
        }
    }
}

// The counterpart for images that have vertices but no buffer of their own yet; drawList takes the
// vertices directly. The order of the list is the order of drawing.
void GpuTerminalRenderer::drawImageBatches(const std::vector<ImageDraw>& draws, QSizeF viewport) {
    for (const ImageDraw& draw : draws) {
        drawList(draw.vertices, GpuPipelines::Pipeline::text, draw.texture->id(), viewport);
    }
}

} // namespace kestrix
