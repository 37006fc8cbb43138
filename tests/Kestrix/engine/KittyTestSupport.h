/*
 * Gives the Kitty graphics tests an image type, a host delegate and builders for pixels, PNG data,
 * compressed data and escape sequences. A test feeds a command built here to a terminal, the
 * terminal hands the decoded image to the delegate, and the delegate first records what it got and
 * then attaches it to the buffer slice by slice. Attaching moves the cursor, so the recorded
 * cursor position is the one from before the image was placed.
 */
#pragma once

#include "TerminalTestSupport.h"

#include "Kestrix/engine/Base64.h"
#include "Kestrix/engine/KittyPng.h"

#include <png.h>
#include <zlib.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrix::test {

// A line image as a view would attach it: pixel size, column and the Kitty fields.
class TestImage : public TerminalImage {
public:
    TestImage(int width, int height, int col) : width_(width), height_(height), col_(col) {}

    int pixelWidth() const override { return width_; }
    int pixelHeight() const override { return height_; }
    int col() const override { return col_; }
    void setCol(int col) override { col_ = col; }
    // Points into the optional below, so the pointer is good only while that value stays set. Null
    // marks an image that does not belong to Kitty.
    KittyPlacementImage* kittyPlacement() override { return kitty ? &*kitty : nullptr; }
    const KittyPlacementImage* kittyPlacement() const override { return kitty ? &*kitty : nullptr; }

    std::optional<KittyPlacementImage> kitty;

private:
    int width_;
    int height_;
    int col_;
};

// What the delegate was handed: pixels or PNG data, the size, and the placement context then.
struct CreatedImage {
    bool isPng = false;
    std::vector<uint8_t> bytes;
    int width = 0;
    int height = 0;
    std::optional<KittyPlacementContext> context;
    int cursorX = 0;
    int cursorY = 0;
};

// A host keeping the image contract of the terminal view: it sizes each image from the
// requests, records a Kitty placement with both ids, and attaches one row slice per line from
// the cursor down with a line feed after each.
class ImageDelegate : public RecordingDelegate {
public:
    // Tests may change or clear this. When it is empty the terminal is told that no size is known,
    // while place() still works with 10 by 20.
    std::optional<std::pair<int, int>> cellSize = std::pair<int, int>(10, 20);
    std::vector<CreatedImage> created;

    std::optional<std::pair<int, int>> cellSizeInPixels(Terminal&) override { return cellSize; }

    void createImageFromBitmap(Terminal& terminal, std::vector<uint8_t>& bytes, int width,
                               int height) override {
        // The bytes are copied here, so the caller's vector is left as it was.
        record(terminal, false, bytes, width, height);
        place(terminal, width, height, ImageSizeRequest{}, ImageSizeRequest{}, true);
    }

    void createImage(Terminal& terminal, Bytes data, ImageSizeRequest widthRequest,
                     ImageSizeRequest heightRequest, bool preserveAspectRatio) override {
        // Data whose size cannot be read as PNG counts as one pixel by one, so the call is still
        // recorded and placed.
        const auto size = KittyPng::pixelSize(data).value_or(std::pair<int, int>(1, 1));
        record(terminal, true, std::vector<uint8_t>(data.begin(), data.end()), size.first,
               size.second);
        place(terminal, size.first, size.second, widthRequest, heightRequest, preserveAspectRatio);
    }

private:
    void record(Terminal& terminal, bool isPng, std::vector<uint8_t> bytes, int width, int height) {
        // Has to run before place(), whose line feeds move the cursor.
        const auto [x, y] = terminal.getCursorLocation();
        created.push_back(
            {isPng, std::move(bytes), width, height, terminal.kittyPlacementContext, x, y});
    }

    void place(Terminal& terminal, int width, int height, ImageSizeRequest widthRequest,
               ImageSizeRequest heightRequest, bool preserve) {
        const auto [cellWidth, cellHeight] = cellSize.value_or(std::pair<int, int>(10, 20));
        // A request in cells is turned into pixels; for a request of another kind the image's own
        // size is the starting point.
        double w = widthRequest.kind == ImageSizeRequest::Kind::cells
                       ? widthRequest.value * cellWidth
                       : width;
        double h = heightRequest.kind == ImageSizeRequest::Kind::cells
                       ? heightRequest.value * cellHeight
                       : height;
        const bool autoWidth = widthRequest.kind == ImageSizeRequest::Kind::automatic;
        const bool autoHeight = heightRequest.kind == ImageSizeRequest::Kind::automatic;
        // Scales only when exactly one side is automatic. A 20 by 10 image asked to be 4 cells
        // wide, with cells of 10 pixels, gets w = 40 and h = 40*10/20 = 20. With both sides
        // automatic the image keeps its pixel size, and with neither it may be stretched.
        if (preserve && autoWidth && !autoHeight) {
            w = h * width / height;
        } else if (preserve && autoHeight && !autoWidth) {
            h = w * height / width;
        }
        // Partial cells round up, so 25 pixels over cells of 10 take 3 columns, and even an empty
        // image takes one cell.
        const int cols = std::max(1, static_cast<int>(std::ceil(w / cellWidth)));
        const int rows = std::max(1, static_cast<int>(std::ceil(h / cellHeight)));
        Buffer& buffer = terminal.buffer();
        const int col = buffer.x();
        // The cursor row is relative to the visible screen; adding yBase gives the index into all
        // lines of the buffer.
        const int topRow = buffer.y() + buffer.yBase();
        // This is a reference, so the loop below sees the context as it stands after
        // recordKittyPlacement().
        const std::optional<KittyPlacementContext>& context = terminal.kittyPlacementContext;
        terminal.recordKittyPlacement(cols, rows);
        for (int slice = 0; slice < rows; ++slice) {
            auto image = std::make_shared<TestImage>(static_cast<int>(w), cellHeight, col);
            if (context) {
                // Each slice carries the same top row and the full extent of the placement, not
                // its own line. The values are given by position and must follow the field order
                // of KittyPlacementImage.
                image->kitty = KittyPlacementImage{true,
                                                   context->imageId,
                                                   context->imageNumber,
                                                   context->placementId,
                                                   context->zIndex,
                                                   col,
                                                   topRow,
                                                   cols,
                                                   rows,
                                                   context->pixelOffsetX,
                                                   context->pixelOffsetY};
            }
            // Buffer and cursor are read again for each slice, because the line feed at the end of
            // the loop moves the cursor and may scroll. With the values from before the loop the
            // slices would pile up on one line.
            Buffer& current = terminal.buffer();
            current.attachImage(image, current.y() + current.yBase());
            terminal.cmdIndex();
        }
    }
};

// RGBA pixels of one colour.
inline std::vector<uint8_t> solidRgba(int width, int height, std::array<uint8_t, 4> rgba) {
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(width * height * 4));
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    }
    return pixels;
}

inline std::vector<uint8_t> encodePng(int width, int height, std::array<uint8_t, 4> rgba) {
    // The structure must start out zeroed, as libpng expects its unused fields to be null.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    const std::vector<uint8_t> pixels = solidRgba(width, height, rgba);
    png_alloc_size_t size = 0;
    // With no output buffer libpng only reports the size it needs; the second call does the
    // writing, and the vector is then cut to the size actually used. A row stride of 0 means
    // tightly packed rows.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

inline std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& data) {
    // This is the worst case for the input length; compress() replaces it with the real length, to
    // which the vector is then cut.
    uLongf size = compressBound(data.size());
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, data.data(), data.size());
    out.resize(size);
    return out;
}

inline std::string base64(const std::vector<uint8_t>& data) {
    return base64Encode(data);
}

inline std::string base64(std::string_view text) {
    // Copied into a vector so that the call picks the overload above and does not come back to
    // this one.
    return base64(std::vector<uint8_t>(text.begin(), text.end()));
}

// An APC G command with its control keys and payload.
inline std::string kitty(std::string_view keys, std::string_view payload = {}) {
    // Without a payload the semicolon is left out too, so keys "a=d" give ESC _ G a=d ESC \.
    std::string out = "\x1b_G" + std::string(keys);
    if (!payload.empty()) {
        out += ";" + std::string(payload);
    }
    return out + "\x1b\\";
}

} // namespace kestrix::test
