/*
 * Decodes raw RGBA or encoded images, cuts them into strips one cell row high, attaches the strips
 * to buffer lines and paints them. createImageFromBitmap and createImage both end in insertImage,
 * which works out the size, feeds a line after each strip and, for some Kitty placements, sets the
 * cursor afterwards. Painting is separate: drawLineImages draws the attached strips, while
 * drawPlaceholders draws virtual placements cell by cell from payloads held in the terminal's
 * Kitty state, decoded through a cache that the caller passes in. Sizes are in points, so the
 * drawing code divides Kitty pixel offsets by the backing scale factor.
 */
#include "Kestrix/view/LineImage.h"
#include "Kestrix/view/TerminalView.h"

#include <QPainter>

#include <cmath>
#include <limits>

namespace kestrix {

namespace {

// The largest side of an inserted image, in points; larger requests are cut to it so that a
// remote program cannot ask for unbounded memory or lines.
constexpr double maxImageSide = 16384;

// RGBA bytes, premultiplied, as a one-point-per-pixel image; a null image when the byte count
// is not exactly width × height × 4.
QImage imageFromRgba(const std::vector<uint8_t>& bytes, int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    const auto w = static_cast<size_t>(width);
    const auto h = static_cast<size_t>(height);
    // The division comes first so that w * h * 4 cannot overflow in the comparison after it. A 2 ×
    // 3 image needs exactly 24 bytes.
    if (w > std::numeric_limits<size_t>::max() / 4 / h || w * h * 4 != bytes.size()) {
        return {};
    }
    QImage image(bytes.data(), width, height, width * 4, QImage::Format_RGBA8888_Premultiplied);
    // The QImage above only borrows the caller's bytes; the copy owns its pixels and may outlive
    // them.
    return image.copy();
}

// Turns one side of a size request into points. With cells 8 wide, 10 cells give 80; 50 percent of
// a frame of 800 gives 400; an automatic side of 300 source pixels at scale 2 gives 150. The
// result may still be negative, huge or not finite, which capped() deals with.
double requestedPoints(ImageSizeRequest request, double cell, double frame, double source,
                       double scale) {
    switch (request.kind) {
    case ImageSizeRequest::Kind::cells:
        return request.value * cell;
    case ImageSizeRequest::Kind::pixels:
        return request.value;
    case ImageSizeRequest::Kind::percent:
        return request.value * 0.01 * frame;
    case ImageSizeRequest::Kind::automatic:
        break;
    }
    return source / scale;
}

// NaN and infinities become 0, not the maximum, so such a request yields an image without rows or
// columns.
double capped(double points) {
    return std::isfinite(points) ? std::clamp(points, 0.0, maxImageSide) : 0.0;
}

// The fields are filled by position, so their order must match KittyPlacementImage. Each strip of
// an image gets the same values: they describe the whole placement, not the strip.
KittyPlacementImage kittyFields(const KittyPlacementContext& context, int col, int row, int cols,
                                int rows) {
    return KittyPlacementImage{true,
                               context.imageId,
                               context.imageNumber,
                               context.placementId,
                               context.zIndex,
                               col,
                               row,
                               cols,
                               rows,
                               context.pixelOffsetX,
                               context.pixelOffsetY};
}

} // namespace

void TerminalView::createImageFromBitmap(Terminal&, std::vector<uint8_t>& bytes, int width,
                                         int height) {
    const QImage image = imageFromRgba(bytes, width, height);
    if (image.isNull()) {
        return;
    }
    // During a Kitty placement the requested sizes come from its context. Any other bitmap is
    // shrunk to the view's width if it is wider, and otherwise keeps its automatic size.
    if (const auto& context = terminal_->kittyPlacementContext) {
        insertImage(image, context->widthRequest, context->heightRequest,
                    context->preserveAspectRatio);
        return;
    }
    const ImageSizeRequest widthRequest =
        QWidget::width() < width ? ImageSizeRequest{ImageSizeRequest::Kind::percent, 100}
                                 : ImageSizeRequest{};
    insertImage(image, widthRequest, ImageSizeRequest{}, true);
}

void TerminalView::createImage(Terminal&, Bytes encoded, ImageSizeRequest width,
                               ImageSizeRequest height, bool preserveAspectRatio) {
    QImage image;
    // loadFromData takes an int length, so the size is checked before the cast. Data that cannot
    // be decoded inserts nothing.
    if (encoded.size() > static_cast<size_t>(std::numeric_limits<int>::max()) ||
        !image.loadFromData(encoded.data(), static_cast<int>(encoded.size()))) {
        return;
    }
    insertImage(image, width, height, preserveAspectRatio);
}

void TerminalView::insertImage(const QImage& source, ImageSizeRequest widthRequest,
                               ImageSizeRequest heightRequest, bool preserveAspectRatio) {
    const double scale = backingScaleFactor();
    // A copy, so that every strip and the cursor step at the end see the same values, whatever the
    // calls in between do to the terminal's own context.
    const std::optional<KittyPlacementContext> context = terminal_->kittyPlacementContext;
    const QSizeF imageSize = source.deviceIndependentSize();
    QSizeF sourceSize = imageSize;
    if (context && !source.isNull()) {
        if (widthRequest.kind == ImageSizeRequest::Kind::automatic) {
            sourceSize.setWidth(source.width());
        }
        if (heightRequest.kind == ImageSizeRequest::Kind::automatic) {
            sourceSize.setHeight(source.height());
        }
    }
    const double cellWidth = cellDimension_.width;
    const double cellHeight = cellDimension_.height;
    double width =
        requestedPoints(widthRequest, cellWidth, QWidget::width(), sourceSize.width(), scale);
    double height =
        requestedPoints(heightRequest, cellHeight, QWidget::height(), sourceSize.height(), scale);
    const bool autoWidth = widthRequest.kind == ImageSizeRequest::Kind::automatic;
    const bool autoHeight = heightRequest.kind == ImageSizeRequest::Kind::automatic;
    QImage image = source;
    // A single automatic side follows the other: a 400 × 200 image with a width of 100 gets a
    // height of 50. If both sides are given, the box keeps its size and the picture is fitted
    // inside it by scaleImage. If both are automatic, the sizes computed above stand.
    if (preserveAspectRatio && imageSize.width() > 0 && imageSize.height() > 0) {
        if (autoHeight && !autoWidth) {
            height = width * imageSize.height() / imageSize.width();
        } else if (autoWidth && !autoHeight) {
            width = height * imageSize.width() / imageSize.height();
        } else if (!autoWidth && !autoHeight) {
            image = scaleImage(source, QSizeF(capped(width), capped(height)));
        }
    }
    width = capped(width);
    height = capped(height);
    // A part of a cell takes a whole one: a height of 50 with cells 20 high makes 3 rows. A cell
    // size of 0 gives 0 instead of a division by zero.
    const int rows = cellHeight > 0 ? static_cast<int>(std::ceil(height / cellHeight)) : 0;
    const int cols = cellWidth > 0 ? static_cast<int>(std::ceil(width / cellWidth)) : 0;
    Buffer& startBuffer = terminal_->buffer();
    // Taken before the loop, because its line feeds move the cursor and can scroll the buffer.
    const int startRow = startBuffer.yBase() + startBuffer.y();
    const int startCol = startBuffer.x();

    terminal_->recordKittyPlacement(cols, rows);

    const QSizeF stripSize(width, cellHeight);
    const QSize stripPixels(static_cast<int>(width), static_cast<int>(cellHeight));
    // Source pixels per cell row. An image 200 pixels high shown at 50 points with cells 20 high
    // gives 80, so the strips start at 0, 80 and 160. The last one reaches past the image, and its
    // lower part stays transparent.
    const double sourceStripHeight = height > 0 ? image.height() / height * cellHeight : 0;
    bool scrolled = false;
    for (int i = 0; i < rows; ++i) {
        QImage strip(stripPixels, QImage::Format_ARGB32_Premultiplied);
        // A side below one point truncates to 0 and gives a null image. Such a strip is skipped
        // together with its line feed.
        if (strip.isNull()) {
            continue;
        }
        strip.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the strip is moved into the LineImage; a
            // QImage must not be moved away while it is being painted on.
            QPainter painter(&strip);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(QPointF(0, 0), stripSize), image,
                              QRectF(0, i * sourceStripHeight, image.width(), sourceStripHeight));
        }
        Buffer& buffer = terminal_->buffer();
        auto line = std::make_shared<LineImage>(std::move(strip), static_cast<int>(width),
                                                static_cast<int>(cellHeight), buffer.x());
        if (context) {
            line->kitty = kittyFields(*context, startCol, startRow, cols, rows);
        }
        buffer.attachImage(line, buffer.yBase() + buffer.y());
        terminal_->updateLook(buffer.y(), buffer.y());
        // Column, yBase and linesTop are noted before the line feed. A change in either of the
        // last two means that the buffer scrolled, and the column is put back so that the next
        // strip starts right below this one.
        const int x = buffer.x();
        const int yBase = buffer.yBase();
        const int linesTop = buffer.linesTop;
        terminal_->cmdLineFeedBasic();
        Buffer& after = terminal_->buffer();
        scrolled = scrolled || after.yBase() != yBase || after.linesTop != linesTop;
        after.setX(x);
    }
    if (scrolled) {
        // Scrolling shifts rows that updateLook did not mark, so the full screen is updated, once
        // for all strips.
        terminal_->updateFullScreen();
    }
    if (context && context->cursorPolicy == 0 && !context->isRelative) {
        Buffer& buffer = terminal_->buffer();
        const int x = startCol + std::max(cols, 1);
        // startRow counts from the start of the buffer while setY takes a screen row, so the
        // current yBase is subtracted, after any scrolling by the loop. Start row 120, 3 rows and
        // a yBase of 100 give y = 23.
        const int y = startRow + std::max(rows, 1) - buffer.yBase();
        if (x >= 0) {
            buffer.setX(x);
        }
        if (y >= 0) {
            buffer.setY(y);
        }
        terminal_->restrictCursor(true);
    }
}

// Fits the image into a canvas of the given size, centred and with its aspect ratio kept; the rest
// stays transparent. An empty size gives a null image, an empty source a blank canvas.
QImage TerminalView::scaleImage(const QImage& image, QSizeF size) {
    QImage scaled(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    if (scaled.isNull()) {
        return scaled;
    }
    scaled.fill(Qt::transparent);
    const double w = image.deviceIndependentSize().width();
    const double h = image.deviceIndependentSize().height();
    if (w <= 0 || h <= 0) {
        return scaled;
    }
    const double targetW = size.width();
    const double targetH = size.height();
    QRectF into;
    // The relatively wider image fills the width, the other the height. A 400 × 200 image in a 100
    // × 100 box is drawn 100 × 50 at y = 25. targetH cannot be 0 here, since the canvas would have
    // been null.
    if (w / h >= targetW / targetH) {
        const double drawnH = targetW * h / w;
        into = QRectF(0, (targetH - drawnH) / 2, targetW, drawnH);
    } else {
        const double drawnW = targetH * w / h;
        into = QRectF((targetW - drawnW) / 2, 0, drawnW, targetH);
    }
    QPainter painter(&scaled);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(into, image);
    return scaled;
}

QRectF TerminalView::kittyAspectFitRect(QSizeF imageSize, const QRectF& rect) {
    if (imageSize.width() <= 0 || imageSize.height() <= 0 || rect.width() <= 0 ||
        rect.height() <= 0) {
        return rect;
    }
    // The smaller factor lets both sides fit, and it may enlarge: a 100 × 50 image in a 200 × 200
    // rectangle is drawn at 200 × 100, 50 below the top.
    const double factor =
        std::min(rect.width() / imageSize.width(), rect.height() / imageSize.height());
    const QSizeF fitted = imageSize * factor;
    return QRectF(rect.x() + (rect.width() - fitted.width()) / 2,
                  rect.y() + (rect.height() - fitted.height()) / 2, fitted.width(),
                  fitted.height());
}

// Returns the decoded image from the cache, or decodes the stored payload and caches it. An
// unknown id or a payload that cannot be decoded gives nullopt and leaves no cache entry.
std::optional<QImage> TerminalView::kittyPlaceholderImage(uint32_t imageId, ImageCache& cache) {
    if (const auto found = cache.find(imageId); found != cache.end()) {
        return found->second;
    }
    const auto stored = terminal_->kittyGraphicsState.imagesById.find(imageId);
    if (stored == terminal_->kittyGraphicsState.imagesById.end()) {
        return std::nullopt;
    }
    const KittyGraphicsPayload& payload = stored->second.payload;
    QImage image;
    if (payload.isPng()) {
        if (payload.bytes.size() <= static_cast<size_t>(std::numeric_limits<int>::max())) {
            image.loadFromData(payload.bytes.data(), static_cast<int>(payload.bytes.size()));
        }
    } else {
        image = imageFromRgba(payload.bytes, payload.width, payload.height);
    }
    if (image.isNull()) {
        return std::nullopt;
    }
    cache[imageId] = image;
    return image;
}

// MARK: - Drawing

TerminalView::KittyVirtualPlacements TerminalView::virtualPlacementsByImageId() const {
    KittyVirtualPlacements placements;
    const bool alternate = terminal_->isCurrentBufferAlternate();
    for (const auto& [key, record] : terminal_->kittyGraphicsState.placementsByKey) {
        // Placements of the buffer that is not on screen are left out, so placeholder cells cannot
        // pick them up.
        if (record.isVirtual && record.isAlternateBuffer == alternate) {
            placements[record.imageId].push_back(record);
        }
    }
    return placements;
}

// Returns the first placement that covers the cell, or null. A cell with placement id 0 accepts
// any placement of its image, and placeholder column 2 needs at least 3 columns. The pointer leads
// into the given map and is valid only while that map is unchanged.
const KittyPlacementRecord* TerminalView::placementFor(const KittyPlaceholderCell& cell,
                                                       const KittyVirtualPlacements& placements) {
    const auto records = placements.find(cell.imageId);
    if (records == placements.end()) {
        return nullptr;
    }
    const auto record = std::find_if(
        records->second.begin(), records->second.end(), [&](const KittyPlacementRecord& r) {
            return (cell.placementId == 0 || r.placementId == cell.placementId) && r.cols >= 1 &&
                   r.rows >= 1 && r.cols > cell.placeholderCol && r.rows > cell.placeholderRow;
        });
    return record == records->second.end() ? nullptr : &*record;
}

void TerminalView::drawLineImages(QPainter& painter, const std::vector<TerminalImagePtr>& images,
                                  double rowTop, bool withOffsets) const {
    const double scale = backingScaleFactor();
    for (const TerminalImagePtr& item : images) {
        const auto* image = dynamic_cast<const LineImage*>(item.get());
        // Other kinds of terminal image are skipped; only LineImage strips are drawn here.
        if (image == nullptr) {
            continue;
        }
        const KittyPlacementImage* kitty = image->kittyPlacement();
        const double dx = withOffsets && kitty ? kitty->kittyPixelOffsetX / scale : 0;
        const double dy = withOffsets && kitty ? kitty->kittyPixelOffsetY / scale : 0;
        painter.drawImage(QRectF(dx + cellDimension_.width * image->col(), dy + rowTop,
                                 image->pixelWidth(), image->pixelHeight()),
                          image->image());
    }
}

// Draws the whole image once for each placeholder cell and lets the clip cut out that cell's
// slice. A cell in column 12 with placeholder column 2 places the image's left edge at column 10,
// so the slices join up even if some cells are missing.
void TerminalView::drawPlaceholders(QPainter& painter,
                                    const std::vector<KittyPlaceholderCell>& cells, double rowTop,
                                    const KittyVirtualPlacements& virtualPlacements,
                                    ImageCache& cache) {
    const double scale = backingScaleFactor();
    const double cellWidth = cellDimension_.width;
    const double cellHeight = cellDimension_.height;
    for (const KittyPlaceholderCell& cell : cells) {
        const KittyPlacementRecord* record = placementFor(cell, virtualPlacements);
        if (record == nullptr) {
            continue;
        }
        const std::optional<QImage> image = kittyPlaceholderImage(cell.imageId, cache);
        if (!image) {
            continue;
        }
        // The whole placement, positioned so that this cell shows its own slice.
        const QRectF placement(
            record->pixelOffsetX / scale + cellWidth * (cell.col - cell.placeholderCol),
            record->pixelOffsetY / scale + rowTop - cellHeight * cell.placeholderRow,
            cellWidth * record->cols, cellHeight * record->rows);
        if (placement.width() <= 0 || placement.height() <= 0) {
            continue;
        }
        // Save and restore confine the clip to this cell; without them it would also cut whatever
        // is painted next.
        painter.save();
        painter.setClipRect(QRectF(cellWidth * cell.col, rowTop, cellWidth, cellHeight));
        painter.drawImage(kittyAspectFitRect(image->deviceIndependentSize(), placement), *image);
        painter.restore();
    }
}

} // namespace kestrix
