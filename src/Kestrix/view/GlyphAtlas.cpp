/*
 * Packs bitmaps left to right into shelves of a square texture whose bytes are mirrored in data_.
 * ensureRegion finds a place, growing or clearing the atlas when the shelves are full; write then
 * fills that place in the mirror and uploads the changed rectangle. Growth keeps the pixel
 * positions of old regions but changes size_, so texture coordinates derived from it go stale,
 * while a reset gives up the old regions altogether. The GL calls need the atlas's context to be
 * current.
 */
#include "Kestrix/view/GlyphAtlas.h"

#include <QOpenGLContext>

#include <algorithm>
#include <cstring>

namespace kestrix {

namespace {

GLenum pixelFormat(GlyphAtlas::Format format) {
    return format == GlyphAtlas::Format::bgra ? GL_BGRA : GL_RED;
}

} // namespace

GLuint GlyphAtlas::makeTexture(GlFunctions* gl, int size, Format format) {
    GLuint texture = 0;
    gl->glGenTextures(1, &texture);
    if (texture == 0) {
        return 0;
    }
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    // Only level 0 exists; with the default maximum level the texture would be incomplete under a
    // mipmapping filter.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    const GLint internal = format == Format::bgra ? GL_RGBA8 : GL_R8;
    gl->glTexImage2D(GL_TEXTURE_2D, 0, internal, size, size, 0, pixelFormat(format),
                     GL_UNSIGNED_BYTE, nullptr);
    if (gl->glGetError() != GL_NO_ERROR) {
        gl->glDeleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

std::unique_ptr<GlyphAtlas> GlyphAtlas::create(GlFunctions* gl, int size, int maxSize,
                                               Format format) {
    if (gl == nullptr) {
        return nullptr;
    }
    // The limit is raised along with the size: a request for 100 with a maximum of 50 gives a
    // fixed atlas of 256.
    size = std::max(size, 256);
    const GLuint texture = makeTexture(gl, size, format);
    if (texture == 0) {
        return nullptr;
    }
    auto atlas = std::unique_ptr<GlyphAtlas>(
        new GlyphAtlas(gl, size, std::max(size, maxSize), format, texture));
    // The texture was allocated without data and its texels are undefined until the zeroed mirror
    // is uploaded.
    atlas->upload(0, 0, size, size);
    return atlas;
}

GlyphAtlas::GlyphAtlas(GlFunctions* gl, int size, int maxSize, Format format, GLuint texture)
    : gl_(gl), format_(format), bytesPerPixel_(format == Format::bgra ? 4 : 1), maxSize_(maxSize),
      size_(size), texture_(texture),
      data_(static_cast<qsizetype>(size) * size * bytesPerPixel_, '\0') {}

GlyphAtlas::~GlyphAtlas() {
    if (QOpenGLContext::currentContext() != nullptr) {
        gl_->glDeleteTextures(1, &texture_);
    }
}

// Takes the next place on the current shelf, or opens a new one below the tallest item so far. At
// size 256 with nextX_ 250, a width of 12 would end at 262, so it starts a new shelf at x 0. The
// old shelf stays closed even when the height then does not fit.
std::optional<AtlasRegion> GlyphAtlas::reserve(int width, int height) {
    if (width > size_ || height > size_) {
        return std::nullopt;
    }
    if (nextX_ + width > size_) {
        nextX_ = 0;
        nextY_ += rowHeight_;
        rowHeight_ = 0;
    }
    if (nextY_ + height > size_) {
        return std::nullopt;
    }
    const AtlasRegion region{nextX_, nextY_, width, height};
    nextX_ += width;
    rowHeight_ = std::max(rowHeight_, height);
    return region;
}

std::optional<AtlasRegion> GlyphAtlas::ensureRegion(int width, int height) {
    // The flag describes only the latest call, so it has to be read before the next one.
    didReset_ = false;
    if (width < 1 || height < 1) {
        return std::nullopt;
    }
    // One border pixel on each side: a 10 by 16 glyph reserves 12 by 18, and the returned region
    // is the inner part.
    const int pw = width + 2;
    const int ph = height + 2;
    const auto inset = [&](const std::optional<AtlasRegion>& padded) -> std::optional<AtlasRegion> {
        if (!padded) {
            return std::nullopt;
        }
        return AtlasRegion{padded->x + 1, padded->y + 1, width, height};
    };
    if (auto region = reserve(pw, ph)) {
        return inset(region);
    }
    if (maxSize_ < pw || maxSize_ < ph) {
        return std::nullopt;
    }
    int target = size_;
    // Doubles until the item fits below nextY_. At size 256 with nextY_ 250 and a padded height of
    // 20, 270 rows are needed, so the target is 512.
    while (target < maxSize_) {
        if (target >= std::max(pw, ph) && target >= nextY_ + ph) {
            break;
        }
        target *= 2;
    }
    // Doubling can overshoot a limit that is not a power-of-two multiple of the size.
    target = std::min(target, maxSize_);
    if (size_ < target) {
        // If no larger texture can be made, grow changes nothing and the second reserve fails as
        // the first did, so the caller gets no region.
        grow(target);
    } else {
        reset();
        didReset_ = true;
    }
    return inset(reserve(pw, ph));
}

void GlyphAtlas::grow(int newSize) {
    if (size_ >= newSize) {
        return;
    }
    // Made before the old texture is deleted, so a failure leaves the atlas usable at its old
    // size.
    const GLuint texture = makeTexture(gl_, newSize, format_);
    if (texture == 0) {
        return;
    }
    QByteArray data(static_cast<qsizetype>(newSize) * newSize * bytesPerPixel_, '\0');
    const qsizetype oldRow = static_cast<qsizetype>(size_) * bytesPerPixel_;
    const qsizetype newRow = static_cast<qsizetype>(newSize) * bytesPerPixel_;
    // The row length changes, so rows are moved one by one: growing a BGRA atlas from 256 to 512
    // moves row 1 from byte 1024 to byte 2048.
    for (int row = 0; row < size_; ++row) {
        std::memcpy(data.data() + row * newRow, data_.constData() + row * oldRow, oldRow);
    }
    gl_->glDeleteTextures(1, &texture_);
    texture_ = texture;
    data_ = std::move(data);
    size_ = newSize;
    upload(0, 0, size_, size_);
}

void GlyphAtlas::reset() {
    nextX_ = 0;
    nextY_ = 0;
    rowHeight_ = 0;
    data_.fill('\0');
    upload(0, 0, size_, size_);
}

// Changes only the mirror; write uploads the result once all border pixels are in place.
void GlyphAtlas::copyPixel(int fromX, int fromY, int toX, int toY) {
    const qsizetype stride = static_cast<qsizetype>(size_) * bytesPerPixel_;
    std::memcpy(data_.data() + toY * stride + toX * bytesPerPixel_,
                data_.constData() + fromY * stride + fromX * bytesPerPixel_, bytesPerPixel_);
}

void GlyphAtlas::write(const AtlasRegion& region, const QByteArray& pixels, int width, int height) {
    // The source has four bytes per pixel even for a grayscale atlas. A bitmap that does not match
    // its region is ignored.
    if (region.width != width || region.height != height ||
        pixels.size() < static_cast<qsizetype>(width) * height * 4) {
        return;
    }
    const qsizetype stride = static_cast<qsizetype>(size_) * bytesPerPixel_;
    for (int r = 0; r < height; ++r) {
        // Flips the rows: with height 3, atlas row 0 of the region takes source row 2.
        const char* source =
            pixels.constData() + static_cast<qsizetype>(height - 1 - r) * width * 4;
        char* target = data_.data() + (region.y + r) * stride + region.x * bytesPerPixel_;
        if (format_ == Format::bgra) {
            std::memcpy(target, source, static_cast<size_t>(width) * 4);
        } else {
            for (int x = 0; x < width; ++x) {
                // Byte 3 of a BGRA pixel is its alpha, which is the coverage a one-byte atlas
                // stores.
                target[x] = source[x * 4 + 3];
            }
        }
    }
    const int x = region.x;
    const int y = region.y;
    // The rows below and above come first. The side pass afterwards also runs over those two
    // border rows, which fills the corners.
    for (int column = x; column < x + width; ++column) {
        if (y > 0) {
            copyPixel(column, y, column, y - 1);
        }
        if (y + height < size_) {
            copyPixel(column, y + height - 1, column, y + height);
        }
    }
    for (int row = std::max(y - 1, 0); row <= std::min(y + height, size_ - 1); ++row) {
        if (x > 0) {
            copyPixel(x, row, x - 1, row);
        }
        if (x + width < size_) {
            copyPixel(x + width - 1, row, x + width, row);
        }
    }
    // Uploads the region with its border, clamped to the texture: x 1 and width 10 give columns 0
    // to 11.
    const int left = std::max(x - 1, 0);
    const int bottom = std::max(y - 1, 0);
    upload(left, bottom, std::min(x + width + 1, size_) - left,
           std::min(y + height + 1, size_) - bottom);
}

void GlyphAtlas::upload(int x, int y, int width, int height) {
    gl_->glBindTexture(GL_TEXTURE_2D, texture_);
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The source pointer lies inside the full mirror, so GL must step by whole atlas rows.
    // Alignment 1 keeps it from padding grayscale rows to four bytes.
    gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, size_);
    const qsizetype offset = (static_cast<qsizetype>(y) * size_ + x) * bytesPerPixel_;
    gl_->glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, pixelFormat(format_),
                         GL_UNSIGNED_BYTE, data_.constData() + offset);
    // The row length is context state and would skew later uploads of other images.
    gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

} // namespace kestrix
