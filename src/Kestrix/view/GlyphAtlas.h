#pragma once

#include "Kestrix/view/AtlasRegion.h"
#include "Kestrix/view/GlFunctions.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace kestrix {

// A square texture packed with glyphs in shelves, with a CPU copy so that growth can re-upload the
// old content and borders need no read-back. Grows by doubling up to maxSize, then starts over.
class GlyphAtlas {
public:
    enum class Format { grayscale, bgra };

    // Null when the texture cannot be made.
    static std::unique_ptr<GlyphAtlas> create(GlFunctions* gl, int size, int maxSize,
                                              Format format);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // A region with a one-pixel border around it, growing or clearing the atlas when full.
    std::optional<AtlasRegion> ensureRegion(int width, int height);
    std::optional<AtlasRegion> reserve(int width, int height);
    void grow(int newSize);
    void reset();
    // Stores a bitmap (premultiplied BGRA, top row first) bottom row first and repeats its edges
    // into the border, so that linear filtering never reaches a neighbour.
    void write(const AtlasRegion& region, const QByteArray& pixels, int width, int height);

    Format format() const { return format_; }
    int size() const { return size_; }
    int maxSize() const { return maxSize_; }
    bool didReset() const { return didReset_; }
    GLuint texture() const { return texture_; }
    const QByteArray& data() const { return data_; }

private:
    GlyphAtlas(GlFunctions* gl, int size, int maxSize, Format format, GLuint texture);
    static GLuint makeTexture(GlFunctions* gl, int size, Format format);
    void upload(int x, int y, int width, int height);
    void copyPixel(int fromX, int fromY, int toX, int toY);

    GlFunctions* gl_;
    Format format_;
    int bytesPerPixel_;
    int maxSize_;
    int size_;
    GLuint texture_;
    QByteArray data_;
    int nextX_ = 0;
    int nextY_ = 0;
    int rowHeight_ = 0;
    bool didReset_ = false;
};

} // namespace kestrix
