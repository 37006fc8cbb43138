#pragma once

#include "Kestrix/buffer/LogSink.h"
#include "Kestrix/engine/KittyPlacementRecord.h"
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
#include "Kestrix/view/GlyphTable.h"
#include "Kestrix/view/GpuPipelines.h"
#include "Kestrix/view/GpuTexture.h"
#include "Kestrix/view/GridImage.h"
#include "Kestrix/view/KittyImageSignature.h"
#include "Kestrix/view/RecentFonts.h"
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

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

class QOpenGLWidget;

namespace kestrix {

class Buffer;
class TerminalView;
struct KittyGraphicsImage;

// The terminal's GPU renderer: draws the view's rows and cursor with OpenGL 3.3 into the child
// QOpenGLWidget that covers the view, rebuilding only the rows that changed since the last frame.
// One frame is in flight at a time; a redraw asked for meanwhile is replayed when it completes.
class GpuTerminalRenderer : public QObject {
    Q_OBJECT

public:
    struct ShapedRun {
        const AttributedRun* source = nullptr;
        std::shared_ptr<const TextAttributes> attributes;
        ShaperCache::Run shaperRun;
    };
    // A glyph of a run with the character (cell group) it belongs to.
    struct PlacedGlyph {
        int character = 0;
        const ShaperCache::GlyphRun* glyphRun = nullptr;
        quint32 glyph = 0;
        // From the character's origin on the baseline, y upward.
        QPointF offset;
        // The character is a cluster of code points, drawn inside its cells.
        bool inCluster = false;
    };
    struct ShapedSegment {
        const ViewLineSegment* segment = nullptr;
        std::vector<ShapedRun> runs;
    };
    using VirtualPlacements = std::unordered_map<uint32_t, std::vector<KittyPlacementRecord>>;
    struct CustomGlyphEntry {
        AtlasRegion region;
        QSize size;
    };
    // How many rows the last frame rebuilt and how many frames ran (for tests and benchmarks).
    struct FrameCounters {
        int rowsRebuilt = 0;
        int gridGlyphs = 0; // glyphs the last frame drew from the cell grid
        int builds = 0;
        int frames = 0;
        int framesDrawn = 0; // frames that reached the GPU; the others left the last one in place
    };

    // Loads the shader source (throws GpuError); GPU objects are made by initializeGpu().
    GpuTerminalRenderer(QOpenGLWidget* view, TerminalView* terminalView);
    ~GpuTerminalRenderer() override;

    static bool profileEnabled();
    // Where the shader source is read from: the built-in resource unless changed.
    static QString& shaderSourcePath();

    // Creates atlases, programs and the pool on the view's current context; throws GpuError.
    void initializeGpu();
    // Frees every GPU object; the view's context must be current. Drawing stops until the next
    // initializeGpu().
    void releaseGpu();
    // The view's framebuffer was made anew: the next frame draws even when nothing changed.
    void forgetPresentedFrame() { presented_.reset(); }
    // One frame, called from the view's paintGL with its context current.
    void draw();
    DrawData buildDrawData(double scale);
    RowDrawData buildRowDrawData(int row, Buffer& buffer, int yDisp, double cellWidth,
                                 double cellHeight, double yOffset, double viewWidthPx,
                                 double scale, const VirtualPlacements& virtualPlacements);
    CursorDrawData buildCursorDrawData(double scale, double cellWidth, double cellHeight,
                                       double lineDescent, double lineLeading, int yDisp,
                                       int firstRow, int lastRow);

    std::vector<ShapedSegment> buildShapedSegments(const std::vector<ViewLineSegment>& segments);
    // Every glyph of a run with its character, in the fonts (fallbacks included) and styles that
    // shaping chose.
    template <typename Place> void forEachPlacedGlyph(const ShapedRun& run, Place&& place) {
        const ShaperCache::Run& shaped = run.shaperRun;
        const int characters = static_cast<int>(run.source->characterCount());
        // The common case, taken for every cell of a frame: one font and one glyph per character,
        // in the characters' order.
        if (shaped.glyphRuns.size() == 1 && shaped.glyphCount == characters) {
            const ShaperCache::GlyphRun& glyphRun = shaped.glyphRuns.front();
            for (int k = 0; k < characters; ++k) {
                place(PlacedGlyph{k, &glyphRun, glyphRun.glyphs[k],
                                  QPointF(0, glyphRun.positions[k].y()), false});
            }
            return;
        }
        forEachGlyphAlone(run, std::ref(place));
    }
    // Fallback fonts and clusters: each character shaped on its own.
    void forEachGlyphAlone(const ShapedRun& run,
                           const std::function<void(const PlacedGlyph&)>& place);
    // A font at the drawable scale with its glyph table, looked up once per glyph run.
    struct ScaledFont {
        QRawFont font;
        GlyphTable* glyphs = nullptr;
    };
    // Holds until RecentFonts' capacity of other fonts and scales have been asked for.
    const ScaledFont& scaledFontFor(const QRawFont& font, double scale);
    // The glyph's entry, which stays put until the glyph tables are emptied; none when it has no
    // pixels or no room in its atlas.
    const GlyphEntry* glyphEntry(const ScaledFont& font, quint32 glyph);
    std::optional<CustomGlyphEntry> customGlyphEntry(quint32 codePoint, int cellWidthPx,
                                                     int cellHeightPx, double scale,
                                                     int baseThicknessPx, bool antiAlias);
    void updateCursorBlinkTimer(bool shouldBlink);

    // Images: one texture per line image object (dropped once the image is gone) and one per
    // Kitty image id, remade when the image's contents change.
    GpuTexturePtr texture(const TerminalImagePtr& image);
    GpuTexturePtr kittyTexture(uint32_t imageId);
    void pruneKittyTextureCache();
    // The quad of one image placement: rect in points, uvRect in texture coordinates, both with
    // y growing upward; none when the clip rectangle leaves nothing of it.
    static std::optional<ImageDraw> imageDraw(const GpuTexturePtr& texture, const QRectF& rect,
                                              const QRectF& uvRect, BufferLine::RenderLineMode mode,
                                              const std::optional<ClipRect>& clip, double pivotY,
                                              double scale);
    // 32-bit FNV-1a of the first min(size, limit) bytes; 0 when that is no byte at all.
    static uint32_t hashBytes(std::span<const uint8_t> bytes, std::size_t limit);
    static KittyImageSignature kittySignature(const KittyGraphicsImage& image);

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
    // The grid the frame's cells are drawn on, when they lie on whole pixels in per-row mode.
    std::optional<CellGrid::Layout> gridLayout(double scale) const;
    // Where profile lines go: the terminal's log sink, when there is a terminal.
    const LogSink* logSink() const;
    // Clears the drawable, or with a grid only what its cells leave uncovered.
    void clear(const std::optional<CellGrid::Layout>& grid, QSize drawable);
    void encodeRows(const DrawData& data, QSizeF viewport);
    void drawGridRows(const CellGrid::Frame& grid, int firstRow, int rowCount, int layers,
                      QSizeF viewport);
    void encodeFrame(const FrameDrawData& frame, QSizeF viewport);
    void encodeCursor(const CursorDrawData& cursor, QSizeF viewport);
    void drawImageRows(const std::vector<RowDrawBuffers>& rows,
                       std::vector<ImageDrawBuffer> RowDrawBuffers::*list, QSizeF viewport);
    void drawImageBatches(const std::vector<ImageDraw>& draws, QSizeF viewport);
    // One pool buffer for the whole list; a list that gets none is left out of the frame.
    template <typename Record>
    void drawList(const std::vector<Record>& list, GpuPipelines::Pipeline pipeline, GLuint texture,
                  QSizeF viewport, bool opaque = false) {
        if (const GpuBufferPtr buffer = bufferPool_->makeBuffer(list)) {
            pipelines_->draw(pipeline, *buffer, static_cast<int>(list.size()), viewport, texture,
                             opaque);
        }
    }
    void pollFrame();
    // What a frame drew besides its rows; with no row rebuilt, an equal one draws the same pixels.
    struct PresentedFrame {
        QSize drawable;
        QColor background;
        GpuBufferingMode mode = GpuBufferingMode::perRowPersistent;
        std::optional<CellGrid::Layout> grid;
        std::optional<std::pair<int, int>> lines;
        CursorDrawData cursor;
        bool operator==(const PresentedFrame&) const = default;
    };
    // Sets up the framebuffer for a frame: viewport, clear colour, clear, pool.
    void beginDrawing(const PresentedFrame& frame);
    // Copies the grid, encodes the layers and commits the frame.
    void submit(const DrawData& data, const PresentedFrame& frame, QSizeF viewport);
    // Where one row lies and how its render mode maps it, in drawable pixels.
    struct RowPlacement {
        double scale = 1;
        double cellWidth = 0;
        double cellHeight = 0;
        double rowBottom = 0;
        BufferLine::RenderLineMode mode = BufferLine::RenderLineMode::single;
        std::optional<ClipRect> clip;
        double pivotY = 0;
    };
    // The line's render mode applied to a rectangle, normalised. Inline: every glyph and
    // background of a row goes through it.
    static std::array<float, 4> transformRect(double x0, double y0, double x1, double y1,
                                              BufferLine::RenderLineMode mode, double pivotY) {
        using RenderMode = BufferLine::RenderLineMode;
        if (mode != RenderMode::single) {
            x0 *= 2;
            x1 *= 2;
        }
        if (mode == RenderMode::doubledTop || mode == RenderMode::doubledDown) {
            y0 = pivotY + 2 * (y0 - pivotY);
            y1 = pivotY + 2 * (y1 - pivotY);
        }
        return {static_cast<float>(std::min(x0, x1)), static_cast<float>(std::min(y0, y1)),
                static_cast<float>(std::max(x0, x1)), static_cast<float>(std::max(y0, y1))};
    }
    void appendLineImages(const std::optional<std::vector<TerminalImagePtr>>& images,
                          const RowPlacement& placement, RowDrawData& out);
    void appendPlaceholderImages(const std::vector<KittyPlaceholderCell>& cells,
                                 const VirtualPlacements& virtualPlacements,
                                 const RowPlacement& placement, RowDrawData& out);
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
    // The grid's pixels, and its glyphs alone for frames with images between the two.
    std::unique_ptr<GridImage> gridImage_;
    std::unique_ptr<GridImage> gridGlyphImage_;
    GLint maxTextureSize_ = 0;
    GlyphRasterizer rasterizer_;
    RecentFonts<QRawFont> fontNames_;
    RecentFonts<std::pair<QRawFont, double>, ScaledFont> scaledFonts_;
    // Keyed by font and size (glyph 0). A reset empties the tables but keeps them in place, and
    // the map's nodes never move: the scaled fonts above point into it.
    std::unordered_map<GlyphKey, GlyphTable, GlyphKeyHash> glyphCache_;
    QHash<GlyphKey, QRawFont> scaledFontCache_;
    QHash<CustomGlyphKey, CustomGlyphEntry> customGlyphCache_;
    std::map<int, RowCacheEntry> rowCache_;
    std::optional<GpuBufferingMode> cacheBufferingMode_;
    std::optional<CellGrid::Layout> cacheGridLayout_;
    std::optional<CacheSignature> cacheSignature_;
    bool atlasResetDuringBuild_ = false;
    bool atlasResetHandled_ = false;
    QTimer cursorBlinkTimer_;
    bool cursorBlinkOn_ = true;
    // The frame on the GPU; present while the one frame slot is taken.
    std::unique_ptr<FrameFence> inFlight_;
    QTimer fencePoll_;
    bool pendingRedraw_ = false;
    // The frame the view's framebuffer holds.
    std::optional<PresentedFrame> presented_;
    FrameCounters counters_;
    QPointer<TerminalView> terminalView_;
    struct KittyTextureEntry {
        KittyImageSignature signature;
        GpuTexturePtr texture;
    };
    std::map<std::weak_ptr<TerminalImage>, GpuTexturePtr, std::owner_less<>> imageTextureCache_;
    std::unordered_map<uint32_t, KittyTextureEntry> kittyTextureCache_;
};

} // namespace kestrix
