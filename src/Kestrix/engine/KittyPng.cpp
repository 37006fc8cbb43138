/*
 * Reads PNG bytes held in memory, either just the header for a size or the whole image as RGBA
 * pixels. Both ways start from one reader object that parses the header on construction and
 * releases libpng's state on destruction, so early returns need no cleanup. The full decode goes
 * on from that same header state.
 */
#include "Kestrix/engine/KittyPng.h"

#include <png.h>

#include <vector>

namespace kestrix {

namespace {

// A header read through libpng's simplified interface, which keeps its error jumps inside.
class PngReader {
public:
    explicit PngReader(KittyPng::ByteSlice data) {
        image_.version = PNG_IMAGE_VERSION;
        // libpng keeps a pointer to these bytes until the pixels are read, so the data must
        // outlive the reader.
        ok_ = !data.empty() &&
              png_image_begin_read_from_memory(&image_, data.data(), data.size()) != 0;
    }
    ~PngReader() { png_image_free(&image_); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    bool ok() const { return ok_; }
    png_image& image() { return image_; }

private:
    png_image image_{};
    bool ok_ = false;
};

} // namespace

std::optional<std::pair<int, int>> KittyPng::pixelSize(ByteSlice data) {
    PngReader reader(data);
    if (!reader.ok()) {
        return std::nullopt;
    }
    return std::pair<int, int>(static_cast<int>(reader.image().width),
                               static_cast<int>(reader.image().height));
}

bool KittyPng::validateDimensions(ByteSlice data) {
    const auto size = pixelSize(data);
    return size && isValidDimension(size->first) && isValidDimension(size->second);
}

std::optional<KittyGraphicsPayload> KittyPng::decodeToRgba(ByteSlice data) {
    PngReader reader(data);
    png_image& image = reader.image();
    if (!reader.ok() || !isValidDimension(static_cast<int64_t>(image.width)) ||
        !isValidDimension(static_cast<int64_t>(image.height))) {
        return std::nullopt;
    }
    // Set before the buffer size is computed, which depends on it: at four bytes a pixel, 10000 by
    // 10000 takes 400,000,000 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        return std::nullopt;
    }
    return KittyGraphicsPayload::rgba(std::move(pixels), static_cast<int>(image.width),
                                      static_cast<int>(image.height));
}

} // namespace kestrix
