/*
 * Turns a QImage into an OpenGL texture: the pixels are converted and flipped on the CPU, uploaded
 * once, and the resulting name is owned by the shared object that fromImage returns.
 */
#include "Kestrix/view/GpuTexture.h"

#include <QOpenGLContext>

namespace kestrix {

GpuTexture::GpuTexture(GlFunctions* gl, GLuint id, int width, int height)
    : gl_(gl), id_(id), width_(width), height_(height) {}

std::shared_ptr<GpuTexture> GpuTexture::fromImage(GlFunctions* gl, const QImage& image) {
    if (gl == nullptr || image.isNull()) {
        return nullptr;
    }
    const QImage pixels =
        image.convertToFormat(QImage::Format_RGBA8888_Premultiplied).mirrored(false, true);
    if (pixels.isNull()) {
        return nullptr;
    }
    GLuint id = 0;
    gl->glGenTextures(1, &id);
    if (id == 0) {
        return nullptr;
    }
    gl->glBindTexture(GL_TEXTURE_2D, id);
    // With level 0 as the last level, the texture is complete without mipmaps, which the default
    // minifying filter would otherwise demand.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pixels.bytesPerLine() / 4));
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels.width(), pixels.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.constBits());
    // Row length is context state, not texture state: left set, it would skew later uploads such
    // as GridImage::update's, which sets only the alignment.
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (gl->glGetError() != GL_NO_ERROR) {
        gl->glDeleteTextures(1, &id);
        return nullptr;
    }
    return std::shared_ptr<GpuTexture>(new GpuTexture(gl, id, pixels.width(), pixels.height()));
}

GpuTexture::~GpuTexture() {
    // Without a current context the context's own end frees the name.
    if (QOpenGLContext::currentContext() != nullptr) {
        gl_->glDeleteTextures(1, &id_);
    }
}

} // namespace kestrix
