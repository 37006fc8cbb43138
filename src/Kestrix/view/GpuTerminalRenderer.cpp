/*
 * Paints one terminal frame at a time with OpenGL. draw() builds the frame's data, compares it
 * with the frame last presented and, when something differs, clears the framebuffer and submits
 * the layers from bottom to top, the cursor last. A fence marks the frame in flight: until it
 * completes, further calls to draw() only note that a redraw is wanted, and a polling timer frees
 * the slot between paints. initializeGpu() has to succeed before anything is drawn, and
 * releaseGpu() returns the object to the undrawable state. Both need the view's context current,
 * as does draw().
 */
#include "Kestrix/view/GpuTerminalRenderer.h"

#include "Kestrix/view/GpuError.h"
#include "Kestrix/view/ProfileInterval.h"
#include "Kestrix/view/TerminalView.h"

#include <QOpenGLWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kestrix {

namespace {

constexpr int initialAtlasSize = 1024;
constexpr int atlasMaxSize = 2048;

// With both bits set, drawGridRows() takes its background branch, so the whole grid is copied over
// the framebuffer and not blended.
constexpr int gridLayers = CellGrid::backgrounds | CellGrid::glyphs;

bool isBlinking(CursorStyle style) {
    return style == CursorStyle::blinkBlock || style == CursorStyle::blinkUnderline ||
           style == CursorStyle::blinkBar;
}

} // namespace

// The environment is read once, on the first call; later changes to the variable have no effect.
// Only the exact value "1" enables it, so "true" or "01" do not.
bool GpuTerminalRenderer::profileEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("KESTRIX_PROFILE");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

// Hands out a reference to one shared path, so assigning through it affects renderers constructed
// afterwards; an existing one has already loaded its source.
QString& GpuTerminalRenderer::shaderSourcePath() {
    static QString path = ShaderLibrary::defaultSourcePath();
    return path;
}

GpuTerminalRenderer::GpuTerminalRenderer(QOpenGLWidget* view, TerminalView* terminalView)
    : view_(view), library_(ShaderLibrary::load(shaderSourcePath())) {
    fencePoll_.setInterval(1);
    connect(&fencePoll_, &QTimer::timeout, this, &GpuTerminalRenderer::pollFrame);
    // The phase flips on each timeout, so a full on and off cycle takes 1400 ms.
    cursorBlinkTimer_.setInterval(700);
    connect(&cursorBlinkTimer_, &QTimer::timeout, this, [this] {
        if (view_) {
            cursorBlinkOn_ = !cursorBlinkOn_;
            view_->update();
        }
    });
    terminalView_ = terminalView;
}

GpuTerminalRenderer::~GpuTerminalRenderer() {
    updateCursorBlinkTimer(false);
    // A null gl_ means that initializeGpu() never ran or releaseGpu() already did, so there is
    // nothing to free. The context is made current here because a destructor can run outside of
    // painting.
    if (view_ && gl_ != nullptr) {
        view_->makeCurrent();
        releaseGpu();
        view_->doneCurrent();
    }
}

void GpuTerminalRenderer::releaseGpu() {
    fencePoll_.stop();
    rowCache_.clear();
    glyphCache_.clear();
    customGlyphCache_.clear();
    imageTextureCache_.clear();
    kittyTextureCache_.clear();
    cacheSignature_.reset();
    // Forgetting the presented frame makes the first frame after a new initializeGpu() draw even
    // when its content is equal.
    presented_.reset();
    inFlight_.reset();
    bufferPool_.reset();
    pipelines_.reset();
    grayscaleAtlas_.reset();
    colorAtlas_.reset();
    gridImage_.reset();
    gridGlyphImage_.reset();
    // A null gl_ also tells pollFrame() and the destructor that no GPU work is left to do.
    gl_ = nullptr;
}

void GpuTerminalRenderer::initializeGpu() {
    gl_ = currentGlFunctions();
    if (gl_ == nullptr) {
        throw GpuError(GpuError::Kind::deviceUnavailable);
    }
    bufferPool_ = std::make_unique<BufferPool>(gl_);
    grayscaleAtlas_ =
        GlyphAtlas::create(gl_, initialAtlasSize, atlasMaxSize, GlyphAtlas::Format::grayscale);
    colorAtlas_ = GlyphAtlas::create(gl_, initialAtlasSize, atlasMaxSize, GlyphAtlas::Format::bgra);
    if (!grayscaleAtlas_ || !colorAtlas_) {
        throw GpuError(GpuError::Kind::atlasUnavailable);
    }
    // Made after the atlases, so a failure up to here leaves pipelines_ null, which draw() takes
    // as the sign to do nothing.
    pipelines_ = std::make_unique<GpuPipelines>(gl_, library_);
    // Without them every cell is drawn as a quad.
    gridImage_ = GridImage::create(gl_);
    gridGlyphImage_ = GridImage::create(gl_);
    gl_->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
}

// The override wins over the screen's ratio, and the result never drops below 1: an override of
// 0.5 gives 1, while 1.5 stays 1.5.
double GpuTerminalRenderer::frameScale() const {
    const auto override = terminalView_->gpuScaleFactorOverride();
    const double scale = override ? *override : view_->devicePixelRatioF();
    return std::max(scale, 1.0);
}

const LogSink* GpuTerminalRenderer::logSink() const {
    return terminalView_ ? &terminalView_->terminal().logSink : nullptr;
}

void GpuTerminalRenderer::draw() {
    const ProfileInterval drawInterval("Metal.Draw", logSink());
    // The frame slot is tried, never waited for.
    if (inFlight_ && !inFlight_->poll()) {
        // The flag is kept until the fence's completion handler asks the view for a new paint, so
        // several requests during one frame collapse into one redraw.
        pendingRedraw_ = true;
        return;
    }
    inFlight_.reset();
    if (!terminalView_ || !view_ || !pipelines_) {
        return;
    }
    ++counters_.frames;
    rasterizer_.fontSmoothing = terminalView_->fontSmoothing();
    const double scale = frameScale();
    Terminal& terminal = terminalView_->terminal();
    // A hidden cursor stops the timer too, which spares a repaint every 700 ms.
    updateCursorBlinkTimer(isBlinking(terminal.options().cursorStyle) && !terminal.cursorHidden);

    const QSizeF viewport(view_->width() * scale, view_->height() * scale);
    // The conversion truncates: a view 801 wide at scale 1.25 has a viewport width of 1001.25 but
    // a drawable width of 1001 pixels.
    const QSize drawable(static_cast<int>(viewport.width()), static_cast<int>(viewport.height()));
    PresentedFrame frame{drawable,
                         terminalView_->screenBackgroundColor(),
                         terminalView_->gpuBufferingMode,
                         gridLayout(scale),
                         {},
                         {}};
    DrawData data;
    {
        const ProfileInterval buildInterval("Metal.BuildDrawData", logSink());
        data = buildDrawData(scale);
    }
    // Lines and cursor are known only after the build, and must be filled in before the comparison
    // below, or a moved cursor would go unnoticed.
    frame.lines = data.lines;
    frame.cursor = data.cursor;
    // Nothing touches the framebuffer unless the frame differs from the one it holds.
    if (counters_.rowsRebuilt > 0 || presented_ != frame) {
        beginDrawing(frame);
        submit(data, frame, viewport);
        presented_ = std::move(frame);
    }
}

void GpuTerminalRenderer::beginDrawing(const PresentedFrame& frame) {
    const QColor& background = frame.background;
    gl_->glViewport(0, 0, frame.drawable.width(), frame.drawable.height());
    gl_->glClearColor(background.redF(), background.greenF(), background.blueF(),
                      background.alphaF());
    clear(frame.grid, frame.drawable);
    bufferPool_->beginFrame();
}

void GpuTerminalRenderer::submit(const DrawData& data, const PresentedFrame& frame,
                                 QSizeF viewport) {
    if (data.grid) {
        drawGridRows(*data.grid, 0, data.grid->layout.rows, gridLayers, viewport);
    }
    // beginDrawing() cleared only the area outside the grid, trusting the grid to cover the rest.
    // When the build delivered no grid, those pixels still hold old content, so the whole drawable
    // is cleared before the quads go down.
    if (frame.grid && !data.grid) {
        clear(std::nullopt, frame.drawable);
    }
    const ProfileInterval encodeInterval("Metal.Encode", logSink());
    auto fence = std::make_unique<FrameFence>(gl_);
    fence->addCompletionHandler([this] {
        // update() only schedules a paint, so draw() is not re-entered from inside this handler.
        if (pendingRedraw_ && view_) {
            pendingRedraw_ = false;
            view_->update();
        }
    });
    if (data.frame) {
        encodeFrame(*data.frame, viewport);
    } else {
        encodeRows(data, viewport);
    }
    encodeCursor(data.cursor, viewport);
    const ProfileInterval commitInterval("Metal.Commit", logSink());
    bufferPool_->commit(*fence);
    fence->commit();
    inFlight_ = std::move(fence);
    // Lets the slot be freed even when no further paint arrives to poll the fence.
    fencePoll_.start();
    ++counters_.framesDrawn;
}

void GpuTerminalRenderer::clear(const std::optional<CellGrid::Layout>& grid, QSize drawable) {
    if (!grid) {
        gl_->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // The grid paints the clear colour under its own cells, and clearing costs a software
    // rasteriser a pass over every pixel.
    gl_->glEnable(GL_SCISSOR_TEST);
    for (const QRect& part : CellGrid::outside(*grid, drawable)) {
        gl_->glScissor(part.x(), part.y(), part.width(), part.height());
        gl_->glClear(GL_COLOR_BUFFER_BIT);
    }
    // The scissor test limits draws as well as clears; left on, it would clip every later layer to
    // the last part.
    gl_->glDisable(GL_SCISSOR_TEST);
}

void GpuTerminalRenderer::pollFrame() {
    if (!inFlight_ || !view_ || gl_ == nullptr) {
        fencePoll_.stop();
        return;
    }
    // The timer fires outside paintGL, so the context has to be made current before the fence is
    // polled or destroyed.
    view_->makeCurrent();
    if (inFlight_->poll()) {
        inFlight_.reset();
        fencePoll_.stop();
    }
    view_->doneCurrent();
}

void GpuTerminalRenderer::encodeRows(const DrawData& data, QSizeF viewport) {
    using Pipeline = GpuPipelines::Pipeline;
    // A cell layer is one draw over the rows' buffers joined in row order: a draw costs far more
    // than copying its records.
    const auto cells = [&](GpuBufferPtr RowDrawBuffers::*buffer, int RowDrawBuffers::*count,
                           Pipeline pipeline, GLuint texture,
                           bool RowDrawBuffers::*opaque = nullptr) {
        std::vector<const GpuBuffer*> parts;
        int records = 0;
        // Starts false when no opacity member is given, and the short circuit below then keeps the
        // null member pointer from being dereferenced. One translucent row is enough to turn
        // blending on for the whole joined draw.
        bool allOpaque = opaque != nullptr;
        for (const RowDrawBuffers& row : data.rows) {
            if (row.*buffer && row.*count > 0) {
                parts.push_back((row.*buffer).get());
                records += row.*count;
                allOpaque = allOpaque && row.*opaque;
            }
        }
        // With no buffer to draw from, the layer is skipped.
        if (const GpuBufferPtr joined = bufferPool_->joinBuffers(parts)) {
            pipelines_->draw(pipeline, *joined, records, viewport, texture, allOpaque);
        }
    };
    // The grid's cells, copied in by submit, come first, opaque: the backgrounds left as quads lie
    // outside its cells or cover cells whose glyphs were left as quads too. Images under the text
    // lie between the grid's two layers, so with them the grid is drawn again in two passes.
    const bool underImages =
        data.grid && std::any_of(data.rows.begin(), data.rows.end(),
                                 [](const auto& row) { return !row.underImageBuffers.empty(); });
    const int rows = data.grid ? data.grid->layout.rows : 0;
    if (underImages) {
        // Overwrites the complete grid that submit() copied in, glyphs included, so that the
        // images can go over bare backgrounds. The glyph layer is blended back on top of them
        // below.
        drawGridRows(*data.grid, 0, rows, CellGrid::backgrounds, viewport);
    }
    cells(&RowDrawBuffers::backgroundBuffer, &RowDrawBuffers::backgroundCount, Pipeline::cellColor,
          0, &RowDrawBuffers::backgroundOpaque);
    drawImageRows(data.rows, &RowDrawBuffers::underImageBuffers, viewport);
    if (underImages) {
        drawGridRows(*data.grid, 0, rows, CellGrid::glyphs, viewport);
    }
    cells(&RowDrawBuffers::glyphGrayBuffer, &RowDrawBuffers::glyphGrayCount, Pipeline::cellTextGray,
          grayscaleAtlas_->texture());
    cells(&RowDrawBuffers::glyphColorBuffer, &RowDrawBuffers::glyphColorCount, Pipeline::cellText,
          colorAtlas_->texture());
    cells(&RowDrawBuffers::decorationBuffer, &RowDrawBuffers::decorationCount, Pipeline::cellColor,
          0);
    drawImageRows(data.rows, &RowDrawBuffers::placeholderImageBuffers, viewport);
    drawImageRows(data.rows, &RowDrawBuffers::overImageBuffers, viewport);
    drawImageRows(data.rows, &RowDrawBuffers::otherImageBuffers, viewport);
}

// Layers that include backgrounds replace the pixels below them; glyphs alone are blended.
// firstRow counts from the bottom edge of the layout, as y grows upward.
void GpuTerminalRenderer::drawGridRows(const CellGrid::Frame& grid, int firstRow, int rowCount,
                                       int layers, QSizeF viewport) {
    const CellGrid::Atlas atlas{grayscaleAtlas_->data(), grayscaleAtlas_->size()};
    if ((layers & CellGrid::backgrounds) != 0) {
        gridImage_->update(grid, firstRow, rowCount, layers, atlas);
        gridImage_->copyToFramebuffer(grid.layout, firstRow, rowCount);
        return;
    }
    // Glyphs alone go over what lies below them: their layer is blended in as one quad.
    gridGlyphImage_->update(grid, firstRow, rowCount, layers, atlas);
    const CellGrid::Layout& layout = grid.layout;
    const auto right = static_cast<float>(layout.cols * layout.cellWidth);
    const auto bottom = static_cast<float>(firstRow * layout.cellHeight);
    const auto top = static_cast<float>((firstRow + rowCount) * layout.cellHeight);
    const auto height = static_cast<float>(layout.rows * layout.cellHeight);
    const auto origin = static_cast<float>(layout.originY);
    // x is a fraction of the grid's width and y a pixel height within the grid. originY shifts the
    // position but not the texture coordinate. With 24 rows of 20 pixels, rows 6 to 17 span y 120
    // to 360 and texture 0.25 to 0.75.
    const auto corner = [&](float x, float y) {
        return GlyphVertex{{x * right, origin + y}, {x, y / height}, {1, 1, 1, 1}};
    };
    const std::vector<GlyphVertex> quad = {corner(0, bottom), corner(1, bottom), corner(0, top),
                                           corner(1, bottom), corner(1, top),    corner(0, top)};
    drawList(quad, GpuPipelines::Pipeline::text, gridGlyphImage_->texture(), viewport);
}

// Keeps the layer order of encodeRows(), but from lists that span the whole frame and without a
// grid. Reordering the calls would change what covers what.
void GpuTerminalRenderer::encodeFrame(const FrameDrawData& frame, QSizeF viewport) {
    using Pipeline = GpuPipelines::Pipeline;
    drawList(frame.backgroundCells, Pipeline::cellColor, 0, viewport,
             allOpaque(frame.backgroundCells));
    drawImageBatches(frame.underImageDraws, viewport);
    drawList(frame.glyphCellsGray, Pipeline::cellTextGray, grayscaleAtlas_->texture(), viewport);
    drawList(frame.glyphCellsColor, Pipeline::cellText, colorAtlas_->texture(), viewport);
    drawList(frame.decorationCells, Pipeline::cellColor, 0, viewport);
    drawImageBatches(frame.placeholderImageDraws, viewport);
    drawImageBatches(frame.overImageDraws, viewport);
    drawImageBatches(frame.otherImageDraws, viewport);
}

void GpuTerminalRenderer::encodeCursor(const CursorDrawData& cursor, QSizeF viewport) {
    using Pipeline = GpuPipelines::Pipeline;
    drawList(cursor.colorVertices, Pipeline::color, 0, viewport);
    drawList(cursor.glyphVerticesGray, Pipeline::textGray, grayscaleAtlas_->texture(), viewport);
    drawList(cursor.glyphVerticesColor, Pipeline::text, colorAtlas_->texture(), viewport);
}

// Called on every frame that gets past the slot check, so a running timer is left alone:
// restarting it each time would keep the cursor from blinking while output arrives faster than the
// interval.
void GpuTerminalRenderer::updateCursorBlinkTimer(bool shouldBlink) {
    if (!shouldBlink) {
        if (cursorBlinkTimer_.isActive()) {
            cursorBlinkTimer_.stop();
            // Resets the phase, so that a cursor which stops blinking is not left in its off half.
            cursorBlinkOn_ = true;
        }
        return;
    }
    if (!cursorBlinkTimer_.isActive()) {
        cursorBlinkOn_ = true;
        cursorBlinkTimer_.start();
    }
}

} // namespace kestrix
