#pragma once

#include "Kestrix/view/GlFunctions.h"

#include <QImage>

#include <memory>

namespace kestrix {

// One RGBA8 image texture, bottom pixel row first, premultiplied like the colour atlas; deleted
// with the object while its context is current.
class GpuTexture {
public:
    // Null for a null image or when the context refuses the texture (too large, out of memory).
    static std::shared_ptr<GpuTexture> fromImage(GlFunctions* gl, const QImage& image);
    ~GpuTexture();
    GpuTexture(const GpuTexture&) = delete;
    GpuTexture& operator=(const GpuTexture&) = delete;

    GLuint id() const { return id_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    GpuTexture(GlFunctions* gl, GLuint id, int width, int height);

    GlFunctions* gl_;
    GLuint id_;
    int width_;
    int height_;
};

using GpuTexturePtr = std::shared_ptr<GpuTexture>;

} // namespace kestrix
