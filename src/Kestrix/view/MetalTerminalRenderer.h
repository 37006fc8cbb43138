#pragma once

#include "Kestrix/view/AtlasRegion.h"
#include "Kestrix/view/BufferPool.h"
#include "Kestrix/view/CacheSignature.h"
#include "Kestrix/view/ClipRect.h"
#include "Kestrix/view/DrawData.h"
#include "Kestrix/view/FrameFence.h"
#include "Kestrix/view/GlyphAtlas.h"
#include "Kestrix/view/GlyphEntry.h"
#include "Kestrix/view/GlyphKey.h"
#include "Kestrix/view/GlyphRasterizer.h"
#include "Kestrix/view/GpuPipelines.h"
#include "Kestrix/view/RowCacheEntry.h"
#include "Kestrix/view/ShaderLibrary.h"
#include "Kestrix/view/ShaperCache.h"
#include "Kestrix/view/ViewEnumerations.h"
#include "Kestrix/view/ViewLineInfo.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRawFont>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>

class QOpenGLWidget;

namespace kestrix {

class Buffer;
class TerminalView;

// The terminal's GPU renderer: draws the view's rows and cursor with OpenGL 3.3 into the child
// QOpenGLWidget that covers the view, rebuilding only the rows that changed since the last frame.
// One frame is in flight at a time; a redraw asked for meanwhile is replayed when it completes.
class MetalTerminalRenderer : public QObject {
    Q_OBJECT

public:
    struct ShapedRun {
        std::shared_ptr<const TextAttributes> attributes;
        ShaperCache::Run shaperRun;
    };
    struct ShapedSegment {
        const ViewLineSegment* segment = nullptr;
        std::vector<ShapedRun> runs;
    };
    struct CustomGlyphEntry {
        AtlasRegion region;
        QSize size;
    };
    // How many rows the last frame rebuilt and how many frames ran (for tests and benchmarks).
    struct FrameCounters {
        int rowsRebuilt = 0;
        int builds = 0;
        int frames = 0;
    };

    // Loads the shader source (throws MetalError); GPU objects are made by initializeGpu().
    MetalTerminalRenderer(QOpenGLWidget* view, TerminalView* terminalView);
    ~MetalTerminalRenderer() override;

    static bool profileEnabled();
    // Where the shader source is read from: the built-in resource unless changed.
    static QString& shaderSourcePath();

    // Creates atlases, programs and the pool on the view's current context; throws MetalError.
    void initializeGpu();
    // One frame, called from the view's paintGL with its context current.
    void draw();
    DrawData buildDrawData(double scale);
    RowDrawData buildRowDrawData(int row, Buffer& buffer, int yDisp, double cellWidth,
                                 double cellHeight, double yOffset, double viewWidthPx,
                                 double scale);
    CursorDrawData buildCursorDrawData(double scale, double cellWidth, double cellHeight,
                                       double lineDescent, double lineLeading, int yDisp,
                                       int firstRow, int lastRow);

    std::vector<ShapedSegment> buildShapedSegments(const std::vector<ViewLineSegment>& segments);
    QRawFont scaledFontFor(const QRawFont& font, double scale);
    std::optional<GlyphEntry> glyphEntry(const QRawFont& font, quint32 glyph);
    std::optional<CustomGlyphEntry> customGlyphEntry(quint32 codePoint, int cellWidthPx,
                                                     int cellHeightPx, double scale,
                                                     int baseThicknessPx, bool antiAlias);
    void updateCursorBlinkTimer(bool shouldBlink);

    const FrameCounters& counters() const { return counters_; }
    GlyphAtlas& grayscaleAtlas() { return *grayscaleAtlas_; }
    GlyphAtlas& colorAtlas() { return *colorAtlas_; }
    bool cursorBlinkOn() const { return cursorBlinkOn_; }
    bool frameInFlight() const { return inFlight_ != nullptr; }
    bool pendingRedraw() const { return pendingRedraw_; }

private:
    void invalidateGlyphs();
    GlyphAtlas& atlasFor(const GlyphEntry& entry);
    double frameScale() const;
    void encodeRows(const DrawData& data, QSizeF viewport);
    void encodeFrame(const FrameDrawData& frame, QSizeF viewport);
    void encodeCursor(const CursorDrawData& cursor, QSizeF viewport);
    void pollFrame();
    void appendUnderlineSegments(float x0, float x1, float yCenter, float thickness,
                                 const std::array<float, 4>& color, UnderlineStyle style,
                                 float patternScale, BufferLine::RenderLineMode mode,
                                 const std::optional<ClipRect>& clip, float pivotY,
                                 std::vector<ColorCell>& output) const;

    QPointer<QOpenGLWidget> view_;
    GlFunctions* gl_ = nullptr;
    ShaderLibrary library_;
    std::unique_ptr<GpuPipelines> pipelines_;
    std::unique_ptr<BufferPool> bufferPool_;
    ShaperCache shaperCache_;
    std::unique_ptr<GlyphAtlas> grayscaleAtlas_;
    std::unique_ptr<GlyphAtlas> colorAtlas_;
    GlyphRasterizer rasterizer_;
    QHash<GlyphKey, GlyphEntry> glyphCache_;
    QHash<GlyphKey, QRawFont> scaledFontCache_;
    QHash<CustomGlyphKey, CustomGlyphEntry> customGlyphCache_;
    std::map<int, RowCacheEntry> rowCache_;
    std::optional<MetalBufferingMode> cacheBufferingMode_;
    std::optional<CacheSignature> cacheSignature_;
    bool atlasResetDuringBuild_ = false;
    bool atlasResetHandled_ = false;
    QTimer cursorBlinkTimer_;
    bool cursorBlinkOn_ = true;
    // The frame on the GPU; present while the one frame slot is taken.
    std::unique_ptr<FrameFence> inFlight_;
    QTimer fencePoll_;
    bool pendingRedraw_ = false;
    FrameCounters counters_;
    QPointer<TerminalView> terminalView_;
};

} // namespace kestrix
