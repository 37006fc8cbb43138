#pragma once

#include "Kestrix/engine/KittyKeyEvent.h"
#include "Kestrix/engine/KittyKeyboardFlags.h"
#include "Kestrix/engine/KittyPlaceholderCell.h"
#include "Kestrix/engine/KittyPlacementRecord.h"
#include "Kestrix/engine/LinkMatch.h"
#include "Kestrix/engine/SearchOptions.h"
#include "Kestrix/engine/Terminal.h"
#include "Kestrix/engine/TerminalDelegate.h"
#include "Kestrix/view/ClickCounter.h"
#include "Kestrix/view/EditingCommand.h"
#include "Kestrix/view/KeyInput.h"
#include "Kestrix/view/PaintedRows.h"
#include "Kestrix/view/TerminalViewDelegate.h"
#include "Kestrix/view/TextAttributes.h"
#include "Kestrix/view/ViewEnumerations.h"
#include "Kestrix/view/ViewLineInfo.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QRegion>
#include <QStringList>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class QAction;
class QInputMethodEvent;
class QKeyEvent;
class QKeySequence;
class QLabel;
class QMouseEvent;
class QWheelEvent;
class QPainter;
class QScrollBar;
class QTimer;

namespace kestrix {

class CaretView;
class GpuError;
class GpuView;
class QtTaskScheduler;
class SearchService;
class SelectionService;
class TerminalDebugView;
class TerminalFindBarView;
class TerminalProgressBarView;

// A widget that shows one terminal engine, owns it and its search and selection services, and is
// the engine's delegate. Bytes from the host go in through feed(); typed input and the engine's
// replies leave through the view delegate as outbound events.
class TerminalView : public QWidget, public TerminalDelegate {
    Q_OBJECT

public:
    struct FontSet {
        QFont normal;
        QFont bold;
        QFont italic;
        QFont boldItalic;
    };

    struct CellDimension {
        double width = 0;
        double height = 0;
    };

    struct RenderedCursor {
        int x = 0;
        int y = 0;
        bool hidden = false;
        friend bool operator==(const RenderedCursor&, const RenderedCursor&) = default;
    };

    // Without a font, the system's fixed-pitch font. The frame sizes the grid; a zero frame gives
    // 80 × 25.
    explicit TerminalView(QWidget* parent = nullptr);
    explicit TerminalView(const QFont& font, QWidget* parent = nullptr);
    TerminalView(const QRect& frame, const QFont& font, QWidget* parent = nullptr);
    ~TerminalView() override;

    // The engine and its services.
    Terminal& getTerminal() { return *terminal_; }
    Terminal& terminal() { return *terminal_; }
    SelectionService& selection() { return *selection_; }
    SearchService& search() { return *search_; }
    CaretView& caretView() { return *caretView_; }
    QScrollBar& scroller() { return *scroller_; }

    // Delegate.
    TerminalViewDelegate* terminalDelegate() const;
    void setTerminalDelegate(TerminalViewDelegate* delegate);

    // Feeding and sending.
    uint64_t outboundGeneration() const { return terminal_->outboundGeneration(); }
    void setOutboundGeneration(uint64_t generation) {
        terminal_->setOutboundGeneration(generation);
    }
    void feed(std::span<const uint8_t> byteArray, uint64_t generation);
    void feed(std::span<const uint8_t> byteArray);
    void feed(std::string_view text, uint64_t generation);
    void feed(std::string_view text);
    // After a feed of that many bytes.
    void feedFinish(std::size_t fedBytes);
    void send(std::span<const uint8_t> bytes);
    void send(std::string_view txt);
    void resize(int cols, int rows);
    bool selectionActive() const;
    std::optional<std::string> getSelection() const;
    void selectAll();
    void selectNone();
    // The selection's half-open column range on one buffer row.
    std::optional<std::pair<int, int>> selectedColumnsRange(int row, int cols) const;
    void ensureCaretIsVisible();

    // Fonts and metrics.
    QFont font() const { return fontSet_.normal; }
    void setFont(const QFont& font);
    const FontSet& fontSet() const { return fontSet_; }
    void resetFontSize();
    bool fontSmoothing() const { return fontSmoothing_; }
    void setFontSmoothing(bool value) { fontSmoothing_ = value; }
    double lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(double value);
    CellDimension cellDimension() const { return cellDimension_; }
    CellDimension computeFontDimensions() const;
    // From a cell's bottom edge up to the baseline of its text, in points.
    double baselineOffset() const { return baselineOffset_; }
    double backingScaleFactor() const;
    void resetFont();
    bool processSizeChange(QSize newSize);

    // Colours.
    QColor nativeForegroundColor() const { return nativeFg_; }
    void setNativeForegroundColor(const QColor& color);
    QColor nativeBackgroundColor() const { return nativeBg_; }
    void setNativeBackgroundColor(const QColor& color);
    // The background of a blank cell and of the margins as drawn now: with the screen reversed
    // (DECSCNM) the one a reversed default cell shows.
    QColor screenBackgroundColor();
    void configureNativeColors();
    QColor caretColor() const;
    void setCaretColor(const QColor& color);
    std::optional<QColor> caretTextColor() const;
    void setCaretTextColor(const std::optional<QColor>& color);
    bool caretViewTracksFocus() const;
    void setCaretViewTracksFocus(bool value);
    QColor selectedTextBackgroundColor() const { return selectedTextBackgroundColor_; }
    void setSelectedTextBackgroundColor(const QColor& color) {
        selectedTextBackgroundColor_ = color;
    }
    bool useBrightColors() const { return useBrightColors_; }
    void setUseBrightColors(bool value) { useBrightColors_ = value; }
    QColor mapColor(Attribute::Color color, bool isFg, bool isBold, bool useBrightColors);
    std::shared_ptr<const TextAttributes> getAttributes(const Attribute& attribute, bool withUrl);
    TextAttributes getAttributedValue(const Attribute& attribute, const QColor& fg,
                                      const QColor& bg) const;
    void resetCaches();
    void installColors(const std::vector<Color>& colors);
    void colorsChanged();
    // How many attribute lookups were answered from the caches, and how many were built.
    size_t attributeCacheHits() const { return attributeCacheHits_; }
    size_t attributeCacheMisses() const { return attributeCacheMisses_; }

    // Settings.
    bool customBlockGlyphs() const { return customBlockGlyphs_; }
    void setCustomBlockGlyphs(bool value);
    bool antiAliasCustomBlockGlyphs() const { return antiAliasCustomBlockGlyphs_; }
    void setAntiAliasCustomBlockGlyphs(bool value);
    bool backspaceSendsControlH = false;
    bool optionAsMetaKey = true;
    bool allowMouseReporting = true;
    bool preserveSelectionDuringStreaming = false;
    LinkReporting linkReporting = LinkReporting::implicit;
    LinkHighlightMode linkHighlightMode() const { return linkHighlightMode_; }
    void setLinkHighlightMode(LinkHighlightMode mode);
    std::optional<std::vector<LinkMatch::RowRange>> linkHighlightRange;
    bool commandActive = false;
    bool notifyUpdateChanges = false;
    bool disableFullRedrawOnAnyChanges = false;
    GpuBufferingMode gpuBufferingMode = GpuBufferingMode::perRowPersistent;
    std::optional<double> gpuScaleFactorOverride() const { return gpuScaleFactorOverride_; }
    void setGpuScaleFactorOverride(std::optional<double> value);
    bool isUsingGpuRenderer() const { return useGpuRenderer_; }
    // Switches the OpenGL renderer on or off; switching on throws GpuError when it cannot start.
    void setUseGpu(bool enabled);
    void rebindGpuRendererToWindow(QWidget* newWindow);
    void viewDidMoveToWindow();
    ScrollerStyle scrollerStyle() const { return scrollerStyle_; }
    void setScrollerStyle(ScrollerStyle style);
    std::string findBarTerm;
    SearchOptions findBarOptions;

    // Redraw scheduling. Output this soon after a keystroke counts as its echo, and this soon after
    // a new generation's first feed as its first screen: it is drawn on the next turn of the event
    // loop rather than with the next frame. An echo no longer than echoPaintedAtOnceBytes, a key
    // or a line editor's redraw around it, is drawn before its feed returns.
    static constexpr std::chrono::milliseconds echoWindow{250};
    static constexpr std::size_t echoPaintedAtOnceBytes = 256;
    bool pendingDisplay() const { return pendingDisplay_; }
    // smallOutput: what was fed since the last paint may be an echo painted at once.
    void queuePendingDisplay(bool smallOutput = false);
    void updateDisplay(bool notifyAccessibility);
    void updateCursorPosition();
    void queueGpuDisplay();
    QRect caretFrame() const;
    // The GPU renderer hooks in here: a widget that paints the terminal instead of this view.
    QWidget* gpuView() const { return gpuView_; }
    void setGpuView(QWidget* view);
    std::optional<std::pair<int, int>> gpuDirtyRange;
    // Joins lines to the range the next GPU frame redraws.
    void widenGpuDirtyRange(std::optional<std::pair<int, int>> lines);
    std::optional<RenderedCursor> lastRenderedCursor;

    // Scrolling.
    double scrollPosition() const;
    double scrollThumbsize() const;
    bool canScroll() const;
    bool userScrolling = false;
    void scroll(double toPosition);
    void scrollTo(int row, bool notifyAccessibility);
    void scrollUp(int lines);
    void scrollDown(int lines);
    void pageUp();
    void pageDown();
    void changeScrollback(std::optional<int> lines);
    void updateScroller();

    // Sizing and focus.
    QRect getOptimalFrameSize() const;
    int scrollerWidth() const;
    bool hasFocus() const;
    void setHasFocus(bool value);
    QSize sizeHint() const override;

    // Row layout and drawing.
    // The layout of the cells before cols, or of those in columns alone (ranges of columns,
    // ascending and apart), each range from the first character at or before its start that a
    // layout from there draws as one from the row's start would.
    ViewLineInfo buildAttributedString(int row, const BufferLine& line, int cols,
                                       const std::vector<std::pair<int, int>>& columns = {});
    // Draws the rows the region reaches, the glyphs of cells near it only.
    void drawTerminalContents(const QRegion& dirty, QPainter& painter, int bufferOffset);

    // Keyboard input (legacy and Kitty encodings).
    struct PendingKittyKeyEvent {
        KeyInput event;
        KittyKeyboardEventType eventType = KittyKeyboardEventType::press;
    };
    std::optional<PendingKittyKeyEvent> pendingKittyKeyEvent;
    bool kittyIsComposing = false;
    void keyDown(const KeyInput& event);
    void keyUp(const KeyInput& event);
    // A modifier key went down or up.
    void flagsChanged(const KeyInput& event, bool pressed);
    void doCommand(EditingCommand command);
    std::optional<KittyKeyEvent> kittyTextEvent(const KeyInput& event,
                                                KittyKeyboardEventType eventType,
                                                const std::optional<std::string>& text) const;
    bool sendKittyEvent(const KittyKeyEvent& event);

    // Mouse input.
    struct MouseHit {
        Position grid;   // column and buffer row
        Position pixels; // from the top-left corner
    };
    bool didSelectionDrag = false;
    MouseHit calculateMouseHit(QPointF point) const;

    // Text input, copy and paste.
    struct TextRange {
        static constexpr qsizetype notFound = -1;
        qsizetype location = notFound;
        qsizetype length = 0;
        friend bool operator==(const TextRange&, const TextRange&) = default;
    };
    // The view's edit and find actions, by what they do.
    enum class EditAction {
        copy,
        paste,
        selectAll,
        showFind,
        findNext,
        findPrevious,
        useSelectionForFind,
        hideFind
    };
    QString markedTextStorage;
    TextRange markedSelectedRange;
    static bool isPlainPrintableText(const QString& text);
    void insertText(const QString& value, bool isPaste);
    void setMarkedText(const QString& value, TextRange selectedRange);
    void unmarkText();
    bool hasMarkedText() const { return !markedTextStorage.isEmpty(); }
    TextRange markedRange() const;
    TextRange selectedRange() const;
    QLabel* markedTextOverlay() const { return markedTextOverlay_; }
    void updateMarkedTextOverlay();
    void copy();
    void paste();
    bool validateUserInterfaceItem(const QAction* item) const;
    // Enables each edit action as validateUserInterfaceItem says.
    void updateEditActions();
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    // The grid index (row × columns + column) of the cell under a point of the view.
    qsizetype characterIndex(QPointF point) const;

    // Find.
    bool findNext(const std::string& term, const SearchOptions& options, bool scrollToResult);
    bool findPrevious(const std::string& term, const SearchOptions& options, bool scrollToResult);
    void clearSearch();
    void scrollToReveal(int row);
    TerminalFindBarView* findBar() const { return findBar_; }
    TerminalFindBarView& ensureFindBar();
    void showFindBar(bool prefillSelection);
    void handleFindBarSearchChanged(const QString& term);
    void performFind(bool next);
    void setFindPasteboardFromSelection();
    void performFindPanelAction(EditAction action);

    // Images.
    using ImageCache = std::unordered_map<uint32_t, QImage>;
    using KittyVirtualPlacements = std::unordered_map<uint32_t, std::vector<KittyPlacementRecord>>;
    void insertImage(const QImage& image, ImageSizeRequest width, ImageSizeRequest height,
                     bool preserveAspectRatio);
    std::optional<QImage> kittyPlaceholderImage(uint32_t imageId, ImageCache& cache);
    static QRectF kittyAspectFitRect(QSizeF imageSize, const QRectF& rect);
    // The virtual placements of the active buffer by image id, in the state's order.
    KittyVirtualPlacements virtualPlacementsByImageId() const;
    // The first placement of the cell's image that covers its placeholder row and column.
    static const KittyPlacementRecord* placementFor(const KittyPlaceholderCell& cell,
                                                    const KittyVirtualPlacements& placements);
    // The image drawn whole, centred and aspect-kept, into a new image of the target size.
    static QImage scaleImage(const QImage& image, QSizeF size);

    // Links.
    using LinkParams = std::map<std::string, std::string>;
    using RowRanges = std::vector<LinkMatch::RowRange>;
    std::optional<std::string> payloadString(Position at) const;
    static std::optional<std::pair<std::string, LinkParams>>
    urlAndParamsFrom(std::string_view payload);
    std::optional<std::pair<std::string, LinkParams>> linkForClick(Position at,
                                                                   bool hasCommandModifier);
    void invalidateLinkHighlight(const std::optional<RowRanges>& oldRange,
                                 const std::optional<RowRanges>& newRange);
    std::optional<std::string> getPayload(QPointF point) const;
    void previewUrl(const std::string& payload);
    QLabel* urlPreview() const { return urlPreview_; }
    static QFont tryUrlFont();
    void updateHoverLink(Position at, std::optional<bool> commandOverride);
    void turnOffUrlPreview();
    void deregisterTrackingInterest();
    // Whether the view asked for pointer motion without a button.
    bool tracking() const { return tracking_; }

    // Progress reports.
    std::optional<uint8_t> lastProgressValue;
    // How long a report stays without a newer one.
    std::chrono::milliseconds progressReportInterval{15000};
    TerminalProgressBarView& progressBarView();
    QTimer* progressReportTimer() const { return progressReportTimer_; }
    void handleProgressReport(const ProgressReport& report);
    void resetProgressReportTimer();
    void clearProgressReport();

    // The diagnostic overlay refreshed after each display update, when one is attached.
    TerminalDebugView* debug() const { return debug_; }
    void setDebug(TerminalDebugView* overlay) { debug_ = overlay; }

    // The engine's callbacks.
    void showCursor(Terminal& source) override;
    void hideCursor(Terminal& source) override;
    void setTerminalTitle(Terminal& source, const std::string& title) override;
    std::optional<std::vector<uint8_t>>
    windowCommand(Terminal& source, const WindowManipulationCommand& command) override;
    void sizeChanged(Terminal& source) override;
    void send(Terminal& source, Bytes bytes) override;
    void send(Terminal& source, const TerminalOutboundEvent& outbound) override;
    void scrolled(Terminal& source, int yDisp) override;
    void linefeed(Terminal& source) override;
    void bufferActivated(Terminal& source) override;
    void synchronizedOutputChanged(Terminal& source, bool active) override;
    void bell(Terminal& source) override;
    void selectionChanged(Terminal& source) override;
    bool isProcessTrusted(Terminal& source) override;
    std::optional<std::pair<int, int>> cellSizeInPixels(Terminal& source) override;
    void cursorStyleChanged(Terminal& source, CursorStyle newStyle) override;
    void hostCurrentDirectoryUpdated(Terminal& source) override;
    void colorChanged(Terminal& source, std::optional<int> idx) override;
    void setForegroundColor(Terminal& source, const Color& color) override;
    void setBackgroundColor(Terminal& source, const Color& color) override;
    void setCursorColor(Terminal& source, const std::optional<Color>& color) override;
    void iTermContent(Terminal& source, Bytes content) override;
    void clipboardCopy(Terminal& source, Bytes content) override;
    std::optional<std::vector<uint8_t>> clipboardRead(Terminal& source) override;
    void mouseModeChanged(Terminal& source) override;
    void progressReport(Terminal& source, const ProgressReport& report) override;
    void createImageFromBitmap(Terminal& source, std::vector<uint8_t>& bytes, int width,
                               int height) override;
    void createImage(Terminal& source, Bytes data, ImageSizeRequest width, ImageSizeRequest height,
                     bool preserveAspectRatio) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // Asks the GPU view for a frame: at once during an immediate paint, else on a later turn.
    void markGpuViewForDisplay();
    // After any paint of the view, the caret's blinking included: spares the next echo a wait
    // for the window system.
    void settleBackingStoreAfter(const QRegion& painted);
    // After the first paint in a font: shapes the characters a keyboard types, from the one given
    // on, a few per turn of the event loop, so that their first echoes find them shaped.
    void shapeTypedCharacters(char16_t from);
    // The screen rows' changed cells from start to end, in pixels, right being the rows' edge.
    QRegion damagedCellsRegion(int start, int end, int right) const;
    // The pixel rows from the top of the screen row to its bottom.
    std::pair<int, int> rowSpan(int row) const;
    // Of the dirty region of rows start to end, the rows that do not show their cells already;
    // each row then shows, or is about to show, its cells as they are now.
    QRegion rowsToRepaint(const QRegion& dirty, int start, int end);
    // A paint of the region, on the screen or elsewhere, that drew other cells than a row was
    // known to show leaves that row's pixels unknown.
    void forgetRowsPaintedOtherwise(const QRegion& painted);
    void setup();
    // The cell size and baseline of the font, once per font rather than on every paint.
    void measureFont();
    GpuView* makeGpuView(const QRect& frame);
    void insertGpuView(GpuView* view);
    void updateGpuRenderer(bool enabled);
    void dropGpuView();
    void disableGpuRendererAfterRebindFailure(const GpuError& error);
    void gpuFrameAfterResize();
    void setupOptions(double width, double height);
    void setupScroller();
    void setupFocusNotification();
    void scrollerActivated(int action);
    void layoutScroller();
    void resizeCaretToCell();
    void restartCaretAnimation();
    void syncTrace(const std::string& line) const;
    // The text of a displayed row, trailing blanks left out.
    QString screenRowText(int row) const;
    // The text of cells [from, to) of a line; to -1 is the line's end.
    QString lineText(const BufferLine& line, bool trimRight, int from = 0, int to = -1) const;
    void announceChangedRows(int start, int end);
    void notifyScrolled();
    int maxScroll() const;
    std::string windowPixelReport(char kind, double height, double width, bool round) const;

    // Drawing helpers.
    void drawRunAttributes(QPainter& painter, const TextAttributes& attributes,
                           const std::vector<QPointF>& glyphPositions) const;
    void drawBlockElements(QPainter& painter, const std::vector<BlockElementRenderItem>& items,
                           QPointF lineOrigin) const;
    void drawBoxDrawings(QPainter& painter, const std::vector<BoxDrawingRenderItem>& items,
                         QPointF lineOrigin) const;
    void drawRow(QPainter& painter, const QRegion& dirty, int row, double rowTop,
                 const KittyVirtualPlacements& virtualPlacements, ImageCache& placeholderCache);
    void drawLineImages(QPainter& painter, const std::vector<TerminalImagePtr>& images,
                        double rowTop, bool withOffsets) const;
    void drawPlaceholders(QPainter& painter, const std::vector<KittyPlaceholderCell>& cells,
                          double rowTop, const KittyVirtualPlacements& virtualPlacements,
                          ImageCache& cache);
    void installTracking();
    void layoutProgressBar();
    void setCommandHover(bool active, QPointF at);

    // Input: edit actions, input method, pointer tracking and click counting.
    void setupInput();
    QAction* addEditAction(const QString& text, const QKeySequence& shortcut, EditAction kind,
                           std::function<void()> run);
    KittyKeyboardFlags activeKittyFlags() const;
    // The key is the shortcut of one of the view's edit actions, enabled or not.
    bool isEditShortcut(const QKeyEvent& event) const;
    // Ctrl+letter, Ctrl+punctuation and Alt chords, and keys that type text, belong to the
    // program, never to an application shortcut; the view's own edit chords stay shortcuts.
    bool isProgramChord(const QKeyEvent& event) const;
    void legacyKeyDown(const KeyInput& event);
    void kittyKeyDown(const KeyInput& event);
    // F1 to F12, Forward Delete, Page Up and Page Down; false for other function keys.
    bool legacyFunctionKey(char32_t scalar);
    void pageDownFromKey();
    // What a text-input system makes of a key: an editing command or typed text.
    void interpretKeyEvents(const KeyInput& event);
    bool kittyDoCommand(EditingCommand command);
    void legacyDoCommand(EditingCommand command);
    int reportRow(const MouseHit& hit) const;
    bool eligibleForReporting(Qt::KeyboardModifiers modifiers) const;
    void sendMouseReport(int flags, const MouseHit& hit);
    void sharedMouseEvent(QPointF position, Qt::KeyboardModifiers modifiers, bool release);
    bool find(const std::string& term, const SearchOptions& options, bool scrollToResult,
              bool forward);
    void deactivateSelection();
    void layoutFindBar();
    struct SurroundingText {
        QString text;
        int cursor = 0;
        int anchor = 0;
    };
    SurroundingText surroundingText() const;
    // The cursor's cell in view coordinates, where an input method opens its window.
    QRectF cursorCellRect() const;
    void hideFindBar();

    std::unique_ptr<Terminal> terminal_;
    std::unique_ptr<SelectionService> selection_;
    std::unique_ptr<SearchService> search_;
    std::shared_ptr<QtTaskScheduler> scheduler_;
    TerminalViewDelegate* delegate_ = nullptr;
    std::weak_ptr<const void> delegateLifetime_;
    CaretView* caretView_ = nullptr;
    QScrollBar* scroller_ = nullptr;
    QPointer<QWidget> gpuView_;
    QPointer<QWidget> gpuBoundWindow_;
    QElapsedTimer gpuLastResize_;
    QMetaObject::Connection focusWindowConnection_;

    FontSet fontSet_;
    bool fontSmoothing_ = true;
    double lineSpacing_ = 1.0;
    CellDimension cellDimension_;
    double baselineOffset_ = 0;
    QColor nativeFg_;
    QColor nativeBg_;
    bool settingFg_ = false;
    bool settingBg_ = false;
    bool useBrightColors_ = true;
    bool customBlockGlyphs_ = true;
    bool antiAliasCustomBlockGlyphs_ = false;
    QColor selectedTextBackgroundColor_;
    LinkHighlightMode linkHighlightMode_ = LinkHighlightMode::hoverWithModifier;
    ScrollerStyle scrollerStyle_ = ScrollerStyle::overlay;
    bool useGpuRenderer_ = false;
    std::optional<double> gpuScaleFactorOverride_;
    bool pendingDisplay_ = false;
    PaintedRows paintedRows_;
    // The pending paint runs on the next turn of the event loop.
    bool pendingDisplayIsImmediate_ = false;
    // That paint is under way: it draws within its own turn, where a posted update request would
    // wait for a later one, behind the other events.
    bool paintingAtOnce_ = false;
    // The typed characters were shaped, or are being shaped, in the normal font of the set.
    bool typedCharactersShaped_ = false;
    // A pixel of the last paint, in the window, and whether a turn is to settle the store there.
    QRect settlePixel_;
    bool settlePending_ = false;
    // The generation of the last feed, and since its first feed: the first screen of a new attach
    // does not wait for the frame timer, nor does its redraw at the view's size that follows.
    std::uint64_t lastFedGeneration_ = 0;
    QElapsedTimer sinceGenerationBegan_;
    // Numbers the scheduled paints; a paint that a sooner one replaced finds it changed.
    std::uint64_t displayTicket_ = 0;
    // Since the last keystroke sent to the host.
    QElapsedTimer sinceUserInput_;
    bool pendingGpuDisplay_ = false;
    bool hasFocus_ = false;
    ClickCounter clickCounter_{400, 4};
    // Where the primary button went down, the anchor of a drag selection.
    std::optional<Position> dragAnchor_;
    // The text of each screen row as assistive tools were last told it.
    QStringList accessibleRows_;
    QLabel* markedTextOverlay_ = nullptr;
    TerminalFindBarView* findBar_ = nullptr;
    QLabel* urlPreview_ = nullptr;
    bool tracking_ = false;
    TerminalProgressBarView* progressBarView_ = nullptr;
    QTimer* progressReportTimer_ = nullptr;
    TerminalDebugView* debug_ = nullptr;

    std::unordered_map<Attribute, std::shared_ptr<const TextAttributes>> attributes_;
    std::unordered_map<Attribute, std::shared_ptr<const TextAttributes>> urlAttributes_;
    // Whether the cached attributes were made for a reversed screen.
    bool attributesReversed_ = false;
    std::array<std::optional<QColor>, 256> colors_;
    std::unordered_map<Attribute::Color, QColor> trueColors_;
    size_t attributeCacheHits_ = 0;
    size_t attributeCacheMisses_ = 0;
};

} // namespace kestrix
