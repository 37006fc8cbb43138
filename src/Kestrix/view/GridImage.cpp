/*
 * Composes rows of terminal cells on the CPU, stores them in a texture and blits them from there
 * to the screen's framebuffer. update compares each requested row's serial and layers with the
 * record in rows_, has composeRows fill pixels_ for those that differ, then uploads them.
 * copyToFramebuffer reads the texture through framebuffer_, so an update with the same layout has
 * to come first: only resize, called from there, gives the texture storage and attaches it.
 */
#include "Kestrix/view/GridImage.h"

#include <QOpenGLContext>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>

namespace kestrix {

namespace {

// The cast makes the whole product std::size_t. For example, 80 columns of 8 by 16 cells give
// 10240 pixels.
std::size_t pixelsPerRow(const CellGrid::Layout& layout) {
    return static_cast<std::size_t>(layout.cols) * layout.cellWidth * layout.cellHeight;
}

} // namespace

std::unique_ptr<GridImage> GridImage::create(GlFunctions* gl) {
    if (gl == nullptr) {
        return nullptr;
    }
    GLuint texture = 0;
    gl->glGenTextures(1, &texture);
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    if (texture == 0 || framebuffer == 0) {
        // OpenGL ignores the name 0 in deletes, so this frees whichever of the two was made.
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
    // The caller's read framebuffer is remembered and bound again below; the draw binding is never
    // touched.
    gl_->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_,
                                0);
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    layout_ = layout;
    // The new storage has undefined contents. An empty record differs from every Composed, even
    // that of a null row (serial 0), so each row is composed when next requested.
    rows_.assign(static_cast<std::size_t>(layout.rows), std::nullopt);
}

void GridImage::update(const CellGrid::Frame& frame, int firstRow, int rowCount, int layers,
                       const CellGrid::Atlas& atlas) {
    const CellGrid::Layout& layout = frame.layout;
    // Before the first call layout_ is empty and so unequal to any layout, which makes that call
    // allocate the texture.
    if (layout_ != layout) {
        resize(layout);
    }
    std::vector<int> stale;
    for (int index = firstRow; index < firstRow + rowCount; ++index) {
        // The index is unchecked: the requested rows must lie within the layout's row count.
        if (rows_[static_cast<std::size_t>(index)] != composedFrom(frame, index, layers)) {
            stale.push_back(index);
        }
    }
    const std::size_t rowPixels = pixelsPerRow(layout);
    composeRows(frame, stale, layers, atlas);
    gl_->glBindTexture(GL_TEXTURE_2D, texture_);
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (std::size_t at = 0; at < stale.size(); ++at) {
        const int index = stale[at];
        // The target follows the row's index, the source its place in stale. With stale {2, 5} and
        // cells 16 high, row 5 goes to y = 80 and is read from pixels_ + 1 * rowPixels.
        gl_->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, index * layout.cellHeight,
                             layout.cols * layout.cellWidth, layout.cellHeight, GL_RGBA,
                             GL_UNSIGNED_BYTE, pixels_.data() + at * rowPixels);
        rows_[static_cast<std::size_t>(index)] = composedFrom(frame, index, layers);
        ++rowsComposed_;
    }
}

GridImage::Composed GridImage::composedFrom(const CellGrid::Frame& frame, int index, int layers) {
    const CellGrid::Row* row = frame.rows[static_cast<std::size_t>(index)];
    return Composed{row != nullptr ? row->serial : 0, layers};
}

// A full screen is megabytes of pixels: its rows are composed on the pool's threads, each into
// its own slice of pixels_, in stale's order; a few rows are not worth the hand-over.
void GridImage::composeRows(const CellGrid::Frame& frame, const std::vector<int>& stale, int layers,
                            const CellGrid::Atlas& atlas) {
    constexpr std::size_t rowsWorthThreads = 8;
    const CellGrid::Layout& layout = frame.layout;
    const std::size_t rowPixels = pixelsPerRow(layout);
    // Sized before any thread starts, so the buffer cannot move while slices are being written.
    pixels_.resize(rowPixels * stale.size());
    std::vector<std::size_t> positions(stale.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    const auto composeOne = [&](std::size_t position) {
        CellGrid::compose(layout, frame.rows[static_cast<std::size_t>(stale[position])], layers,
                          atlas, pixels_.data() + position * rowPixels);
    };
    if (positions.size() < rowsWorthThreads) {
        std::for_each(positions.begin(), positions.end(), composeOne);
        return;
    }
    // Blocks until every row is done, so the references composeOne captured stay valid and pixels_
    // is complete for the upload.
    QtConcurrent::blockingMap(positions, composeOne);
}

// Source and target rectangles have equal size, so pixels are copied one to one. With firstRow 2,
// rowCount 3, cells 16 high and originY 5, texture rows 32 to 80 land at 37 to 85.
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
