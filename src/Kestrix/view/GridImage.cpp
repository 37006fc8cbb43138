#include "Kestrix/view/GridImage.h"

#include <QOpenGLContext>

namespace kestrix {

std::unique_ptr<GridImage> GridImage::create(GlFunctions* gl) {
    if (gl == nullptr) {
        return nullptr;
    }
    GLuint texture = 0;
    gl->glGenTextures(1, &texture);
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    if (texture == 0 || framebuffer == 0) {
        gl->glDeleteTextures(1, &texture);
        gl->glDeleteFramebuffers(1, &framebuffer);
        return nullptr;
    }
    return std::unique_ptr<GridImage>(new GridImage(gl, texture, framebuffer));
}

GridImage::GridImage(GlFunctions* gl, GLuint texture, GLuint framebuffer)
    : gl_(gl), texture_(texture), framebuffer_(framebuffer) {}

GridImage::~GridImage() {
    if (QOpenGLContext::currentContext() != nullptr) {
        gl_->glDeleteFramebuffers(1, &framebuffer_);
        gl_->glDeleteTextures(1, &texture_);
    }
}

void GridImage::resize(const CellGrid::Layout& layout) {
    gl_->glBindTexture(GL_TEXTURE_2D, texture_);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, layout.cols * layout.cellWidth,
                      layout.rows * layout.cellHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLint read = 0;
    gl_->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_,
                                0);
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    layout_ = layout;
    rows_.assign(static_cast<std::size_t>(layout.rows), std::nullopt);
}

void GridImage::update(const CellGrid::Frame& frame, int firstRow, int rowCount, int layers,
                       const CellGrid::Atlas& atlas) {
    const CellGrid::Layout& layout = frame.layout;
    if (layout_ != layout) {
        resize(layout);
    }
    gl_->glBindTexture(GL_TEXTURE_2D, texture_);
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int index = firstRow; index < firstRow + rowCount; ++index) {
        const CellGrid::Row* row = frame.rows[static_cast<std::size_t>(index)];
        const Composed composed{row != nullptr ? row->serial : 0, layers};
        std::optional<Composed>& held = rows_[static_cast<std::size_t>(index)];
        if (held == composed) {
            continue;
        }
        CellGrid::compose(layout, row, layers, atlas, pixels_);
        gl_->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, index * layout.cellHeight,
                             layout.cols * layout.cellWidth, layout.cellHeight, GL_RGBA,
                             GL_UNSIGNED_BYTE, pixels_.data());
        held = composed;
        ++rowsComposed_;
    }
}

void GridImage::copyToFramebuffer(const CellGrid::Layout& layout, int firstRow, int rowCount) {
    const int width = layout.cols * layout.cellWidth;
    const int bottom = firstRow * layout.cellHeight;
    const int top = bottom + rowCount * layout.cellHeight;
    GLint read = 0;
    gl_->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_->glBlitFramebuffer(0, bottom, width, top, 0, layout.originY + bottom, width,
                           layout.originY + top, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
}

} // namespace kestrix
