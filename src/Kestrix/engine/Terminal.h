#pragma once

#include "Kestrix/buffer/Attribute.h"
#include "Kestrix/buffer/Buffer.h"
#include "Kestrix/buffer/CharData.h"
#include "Kestrix/buffer/CharSetMapping.h"
#include "Kestrix/buffer/Color.h"
#include "Kestrix/buffer/Line.h"
#include "Kestrix/buffer/Position.h"
#include "Kestrix/engine/BufferTextRows.h"
#include "Kestrix/engine/ClusterTable.h"
#include "Kestrix/engine/DamagedCells.h"
#include "Kestrix/engine/EscapeSequenceParser.h"
#include "Kestrix/engine/ImageSizeRequest.h"
#include "Kestrix/engine/ImplicitLineMap.h"
#include "Kestrix/engine/KittyGraphicsState.h"
#include "Kestrix/engine/KittyPlacementContext.h"
#include "Kestrix/engine/LinkLookupLocation.h"
#include "Kestrix/engine/LinkLookupMode.h"
#include "Kestrix/engine/LinkMatch.h"
#include "Kestrix/engine/LinkRowEdgeInfo.h"
#include "Kestrix/engine/OscPayload.h"
#include "Kestrix/engine/ProgressReport.h"
#include "Kestrix/engine/SgrInterpreter.h"
#include "Kestrix/engine/TaskScheduler.h"
#include "Kestrix/engine/TerminalDelegate.h"
#include "Kestrix/engine/TerminalOptions.h"
#include "Kestrix/engine/TerminalPalette.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kestrix {

// The emulator's state machine: owns the parser, both screens, modes, character sets, colours
// and titles, and talks to its host through a TerminalDelegate. Confined to the thread that
// feeds it; nothing here locks.
class Terminal {
public:
    using ByteSlice = std::span<const uint8_t>;
    using Params = std::span<const int64_t>;
    using LinkMatch = kestrix::LinkMatch;
    using LinkLookupLocation = kestrix::LinkLookupLocation;
    using LinkLookupMode = kestrix::LinkLookupMode;

    enum class MouseMode : uint8_t { off, x10, vt200, buttonEventTracking, anyEvent };
    enum class MouseProtocolEncoding : uint8_t { x10, utf8, sgr, urxvt, sgrPixel };
    enum class TerminalConformance : uint8_t { vt100, vt200, vt300, vt400, vt500 };
    enum class BufferKind : uint8_t { active, normal, alt };

    struct KeyboardModeState {
        int flags = 0;
        std::vector<int> stack;
    };

    // An OSC 8 link opened and not yet closed: where it started and its payload.
    struct HyperlinkTracking {
        Position start;
        std::string payload;
    };

    // The cell the printer stored last: line index in the ring, column and the screen size then.
    struct LastBufferStorage {
        int y = 0;
        int x = 0;
        int cols = 0;
        int rows = 0;
    };

    static constexpr int MINIMUM_COLS = 2;
    static constexpr int MINIMUM_ROWS = 1;
    static constexpr int32_t firstInternedCode = ClusterTable::firstInternedCode;
    // Interned clusters kept per terminal; later ones print as their base character.
    static constexpr size_t maxInternedCharacters = ClusterTable::maxInternedCharacters;
    // Scalars one cell may gather; further combining marks are dropped.
    static constexpr size_t maxClusterLength = 32;
    // Counts and positions a host sends are clamped to this before any arithmetic.
    static constexpr int64_t countLimit = 1 << 24;
    // Saved titles kept per stack; a push beyond drops the oldest.
    static constexpr size_t maxTitleStackDepth = 10;
    static constexpr size_t maxKeyboardFlagStackDepth = 16;
    static constexpr std::chrono::milliseconds synchronizedOutputTimeout{1000};

    // The delegate is not owned: the terminal watches its lifetime and stops calling it once it
    // is destroyed, so a host may go away first without clearing it.
    explicit Terminal(TerminalDelegate* delegate, const TerminalOptions& options = {});
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    TerminalDelegate* delegate() const { return delegateLifetime_.expired() ? nullptr : tdel_; }
    void setDelegate(TerminalDelegate* delegate);

    // Feeding.
    void feed(ByteSlice bytes);
    void feed(std::string_view text);
    void parse(ByteSlice bytes) { feed(bytes); }

    // Size, options and buffers.
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    std::pair<int, int> getDims() const { return {cols_, rows_}; }
    const TerminalOptions& options() const { return options_; }
    void setOptions(const TerminalOptions& options) { options_ = options; }
    Buffer& buffer() { return *buffer_; }
    const Buffer& buffer() const { return *buffer_; }
    Buffer& normalBuffer() { return *normalBuffer_; }
    Buffer& altBuffer() { return *altBuffer_; }
    bool isCurrentBufferAlternate() const { return buffer_ == altBuffer_.get(); }
    EscapeSequenceParser& parser() { return *parser_; }

    void resize(int cols, int rows);
    void changeScrollback(std::optional<int> lines);
    void changeHistorySize(std::optional<int> lines) { changeScrollback(lines); }
    void resetToInitialState();
    void setup(bool isReset);
    void resetNormalBuffer();
    void activateNormalBuffer(bool clearAlt);
    void activateAltBuffer(const std::optional<Attribute>& fillAttr);

    // Where the synchronized-output safety release is scheduled; without one it never fires.
    void setScheduler(std::shared_ptr<TaskScheduler> scheduler);
    void beginSynchronizedOutput();
    void endSynchronizedOutput();

    // The Kitty keyboard flags of the active screen.
    int keyboardEnhancementFlags() const { return keyboardMode().flags; }
    void setCursorStyle(CursorStyle style);
    void softReset();
    void resetAllColors();

    // Stream generation stamped on outbound events; a new value drops any half-parsed sequence.
    uint64_t outboundGeneration() const { return outboundGeneration_; }
    void setOutboundGeneration(uint64_t generation);

    // Replies: one event with one emulator-generated segment, tagged with the current generation.
    void sendResponse(std::string_view bytes);
    std::string_view csiIntroducer() const { return send8bit ? "\x9b" : "\x1b["; }
    std::string_view dcsIntroducer() const { return send8bit ? "\x90" : "\x1bP"; }
    std::string_view oscIntroducer() const { return send8bit ? "\x9d" : "\x1b]"; }
    std::string_view apcIntroducer() const { return send8bit ? "\x9f" : "\x1b_"; }
    std::string_view stringTerminator() const { return send8bit ? "\x9c" : "\x1b\\"; }
    void setTerminalFocus(bool focused);

    // Redraw ranges.
    // Marks a screen row for redraw; inline because every handler calls it. A row is often marked
    // twice in a row (the cursor moves there, then text goes there), so the last one is kept
    // until the ranges are reset, and marking it again costs a comparison.
    void updateRange(int y, bool scrolling = false) {
        damagedCells_.markWholeRows();
        if (!scrolling) {
            const int e = buffer_->yDisp() + y;
            if (y == lastMarkedRow_.screen && e == lastMarkedRow_.scrollInvariant) {
                return;
            }
            lastMarkedRow_ = {y, e};
            if (e >= 0) {
                widen(scrollInvariantRefreshStart_, scrollInvariantRefreshEnd_, e);
            }
        }
        if (y >= 0) {
            widen(refreshStart_, refreshEnd_, y);
        }
    }
    // Marks columns from to to (exclusive) of a screen row, and the row as updateRange does.
    void updateCells(int y, int from, int to) {
        damagedCells_.mark(y, from, to);
        const int e = buffer_->yDisp() + y;
        if (e >= 0) {
            widen(scrollInvariantRefreshStart_, scrollInvariantRefreshEnd_, e);
        }
        if (y >= 0) {
            widen(refreshStart_, refreshEnd_, y);
        }
    }
    // The cursor's cell, and the cells a wide character under it takes.
    void updateCursorCells() { updateCells(buffer_->y(), buffer_->x() - 1, buffer_->x() + 2); }
    // Stores only when the range grows: once it spans the screen, marking a row writes nothing.
    static void widen(int& start, int& end, int row) {
        if (row < start) {
            start = row;
        }
        if (row > end) {
            end = row;
        }
    }
    void refresh(int startRow, int endRow);
    // Marks the whole screen, as updateLook does every row of it.
    void updateFullScreen();
    // Marks rows for a change of how their cells look rather than of the cells (reverse video, an
    // image taken away, a link under the pointer): a view repaints them even where it shows
    // those cells already.
    void updateLook(int startRow, int endRow) {
        refresh(startRow, endRow);
        lookChanged_ = true;
    }
    // Whether anything since the last clear changed how cells look rather than the cells alone.
    bool lookChanged() const { return lookChanged_; }
    std::optional<std::pair<int, int>> getUpdateRange() const;
    std::optional<std::pair<int, int>> getScrollInvariantUpdateRange() const;
    void clearUpdateRange();
    // The cells within the update range that changed, while every change since the last clear
    // named its cells.
    const DamagedCells& damagedCells() const { return damagedCells_; }
    std::pair<int, int> getCursorLocation() const { return {buffer_->x(), buffer_->y()}; }
    int getTopVisibleRow() const { return buffer_->yDisp(); }

    // Lines and cells.
    BufferLinePtr getLine(int row);
    BufferLinePtr getScrollInvariantLine(int row);
    std::optional<CharData> getCharData(int col, int row);
    std::optional<std::u32string> getCharacter(int col, int row);

    // Text extraction. Rows are line indices of the buffer; soft-wrapped rows join without a
    // line break and trailing empty rows are dropped.
    std::string getText(Position start, Position end) const;
    // start must not be after end, and both rows must lie inside the line list.
    std::vector<Line> _getSelectedLines(Position start, Position end, Buffer& buffer) const;
    // Columns [start, end) of one line; end -1 means the whole line.
    std::string translateBufferLineToString(Buffer& buffer, int line, int start, int end) const;
    // Every line in the named ICU encoding, each followed by a line feed; a line the encoding
    // cannot hold without loss is left out. An unknown encoding gives no bytes.
    std::vector<uint8_t> getBufferAsData(BufferKind kind, const char* encoding) const;
    // The same text as getBufferAsData in UTF-8, as UTF-16 and without a converter: the fast path
    // for taking a snapshot of a whole buffer.
    std::u16string getBufferAsUtf16(BufferKind kind) const;
    // The same into storage of the caller's own: `sized(length)` sizes it to that many units,
    // keeping those it holds, and returns where they go; the last call leaves the text's length.
    // The cells are read once unless one of them holds a scalar past U+FFFF, which the first
    // bound on the length leaves out.
    template <typename Sized> void writeBufferAsUtf16(BufferKind kind, Sized&& sized) const {
        BufferTextRows rows;
        writeBufferAsUtf16(kind, rows, {}, sized);
    }
    // The same, copying from `previous`, the text the last call with these rows wrote (kept in
    // storage apart from the new one), every row whose line has not changed since: only the
    // changed rows are read.
    template <typename Sized>
    void writeBufferAsUtf16(BufferKind kind, BufferTextRows& rows, std::u16string_view previous,
                            Sized&& sized) const {
        const std::size_t bound = planBufferText(kind, rows, previous);
        const std::size_t length = writeBufferAsUtf16(kind, rows, previous, sized(bound), bound);
        if (length > bound) {
            writeBufferAsUtf16(kind, rows, previous, sized(length), length);
        } else {
            sized(length);
        }
    }

    // Link detection. Positions given to the match operations are buffer positions.
    std::optional<std::string> link(LinkLookupLocation at, LinkLookupMode mode) const;
    std::optional<Position> resolveLinkLocation(LinkLookupLocation at, Buffer& buffer) const;
    std::optional<LinkMatch> explicitLinkMatch(Position at, Buffer& buffer) const;
    std::optional<LinkMatch> implicitLinkMatch(Position at, Buffer& buffer) const;
    std::optional<uint16_t> payloadCode(Position at, Buffer& buffer) const;
    std::optional<ImplicitLineMap> buildImplicitLineMap(Position at, Buffer& buffer) const;
    bool isImplicitContinuationRow(int row, int startRow, Buffer& buffer) const;
    // First and last line index of rows a long link was judged broken over, if any.
    std::optional<std::pair<int, int>> heuristicImplicitGroup(int row, Buffer& buffer) const;
    bool canJoinImplicitRows(int upper, int lower, Buffer& buffer) const;
    std::optional<LinkRowEdgeInfo> linkRowEdgeInfo(int row, Buffer& buffer) const;
    bool seamContainsImplicitLink(int upper, int lower, int upperLastCol, int lowerFirstCol,
                                  Buffer& buffer) const;
    std::u32string implicitLineSegmentText(const BufferLine& line, int startCol, int endCol) const;

    // Character codes.
    int32_t code(std::u32string_view character) { return clusters_.code(character); }
    int32_t codeForScalar(char32_t scalar) { return clusters_.codeForScalar(scalar); }
    std::u32string character(int32_t code) const { return clusters_.character(code); }
    std::u32string getCharacter(const CharData& cell) const { return character(cell.code); }
    CharData makeCharData(const Attribute& attribute, int32_t code, int size) const;

    // Colours.
    const Color& foregroundColor() const { return foregroundColor_; }
    void setForegroundColor(const Color& color);
    const Color& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& color);
    const std::optional<Color>& cursorColor() const { return cursorColor_; }
    void setCursorColor(const std::optional<Color>& color);
    Ansi256PaletteStrategy ansi256PaletteStrategy() const {
        return options_.ansi256PaletteStrategy;
    }
    void setAnsi256PaletteStrategy(Ansi256PaletteStrategy strategy);
    void installPalette(const std::vector<Color>& colors);
    void rebuildAnsiPalette(bool notifyDelegate);
    const std::vector<Color>& ansiColors() const { return palette_.ansiColors(); }
    const std::vector<Color>& defaultAnsiColors() const { return palette_.defaultAnsiColors(); }
    const std::vector<Color>& installedColors() const { return palette_.installedColors(); }

    MouseMode mouseMode() const { return mouseMode_; }
    void setMouseMode(MouseMode mode);
    // Mouse reports. A button code in the X10 layout: bits 0-1 the button (3 release), 4 Shift,
    // 8 Meta, 16 Control, 32 motion, 64 wheel. x and y are 0-based cells of the visible screen.
    int encodeButton(int button, bool release, bool shift, bool meta, bool control) const;
    void sendEvent(int buttonFlags, int x, int y, int pixelX, int pixelY);
    void sendEvent(int buttonFlags, int x, int y);
    void sendMotion(int buttonFlags, int x, int y, int pixelX, int pixelY);

    void registerOscHandler(int64_t code, EscapeSequenceParser::OscHandler handler);
    // Frees the hyperlink codes this terminal interned that its cells no longer use.
    void garbageCollectPayload();

    // Notifications.
    void showCursor();
    void hideCursor();
    void setTitle(const std::string& text);
    void setIconTitle(const std::string& text);
    void emitLineFeed();
    // Informational lines, written only while silentLog is off.
    void log(std::string_view message) const;
    // Values as a bracketed, comma-separated decimal list, as diagnostics write them: "[0, 5]".
    template <typename T> static std::string decimalList(std::span<const T> values) {
        std::string text = "[";
        for (size_t i = 0; i < values.size(); ++i) {
            text += (i == 0 ? "" : ", ") + std::to_string(values[i]);
        }
        return text + "]";
    }
    // Inconsistencies the engine recovered from, always written.
    void report(std::string_view line) const;

    // Character sets.
    void setgLevel(uint8_t level);
    void setgCharset(uint8_t slot, const std::optional<CharSetMapping>& charset);
    void selectCharset(uint8_t intermediate, uint8_t finalByte);
    // The set an SCS sequence designates, or nullptr when it names none.
    static const CharSetMapping* designatedCharset(uint8_t intermediate, uint8_t finalByte);

    // Control functions, called by the parser's dispatch.
    void handlePrint(ByteSlice run);
    // The same for a run whose caller already knows whether every byte is below 0x80; inline, so
    // that the parser calls the printer it needs at once. lookahead is how many bytes after the
    // run may be read though never printed; when there are any, the first is the control that
    // ended the run.
    void handlePrint(ByteSlice run, bool ascii, size_t lookahead = 0) {
        if (ascii && !charset && putbackLength_ == 0 && !insertMode && !marginMode &&
            !isHalfWidthRow(buffer_->y())) {
            printAscii(run);
        } else {
            printGeneral(run, lookahead);
        }
    }
    void resetReadingBuffer() { putbackLength_ = 0; }
    void cmdBell();
    void cmdBackspace();
    void cmdLineFeedBasic();
    void cmdCarriageReturn();
    void cmdHorizontalTab();
    void cmdNextLine();
    void cmdTabSet();
    void restrictCursor(bool limitCols);
    void setCursor(int col, int row);
    void forwardTab();
    void cursorForward(int64_t count);
    void cursorBackward(int64_t count);
    void scroll(bool isWrapped);
    void cmdIndex();
    void reverseIndex();
    void columnIndex(bool back);
    void columnScroll(bool back, int at);
    void cmdReset();
    void cmdBackIndex();

    void cmdInsertChars(Params pars);
    void cmdDeleteChars(Params pars);
    void cmdEraseChars(Params pars);
    void cmdEraseInLine(Params pars);
    void cmdEraseInDisplay(Params pars);
    void cmdInsertLines(Params pars);
    void cmdDeleteLines(Params pars);
    void cmdScrollUp(Params pars);
    void cmdRepeatPrecedingCharacter(Params pars);
    void cmdDeleteColumns(Params pars);
    void cmdCursorUp(Params pars);
    void cmdCursorDown(Params pars);
    void cmdCursorNextLine(Params pars);
    void cmdCursorPrecedingLine(Params pars);
    void cmdCursorCharAbsolute(Params pars);
    void cmdCursorPosition(Params pars);
    // CUP with its parameters read; 0 and 1 both name the first row or column.
    void cmdCursorPosition(int64_t row, int64_t column) {
        setCursor(positionParameter(column), positionParameter(row));
    }
    void cmdCharPosAbsolute(Params pars);
    void cmdHPositionRelative(Params pars);
    void cmdLinePosAbsolute(Params pars);
    void cmdVPositionRelative(Params pars);
    void cmdHVPosition(Params pars);
    void cmdTabClear(Params pars);
    void cmdCursorForwardTab(Params pars);
    void cmdCursorBackwardTab(Params pars);
    void cmdSaveCursor(ByteSlice collect);
    void cmdRestoreCursor(ByteSlice collect);
    void cmdSetConformanceLevel(Params pars, ByteSlice collect);
    void cmdDECRQCRA(Params pars);
    void cmdSetMode(Params pars, ByteSlice collect);
    void cmdResetMode(Params pars, ByteSlice collect);
    void cmdDeviceStatus(Params pars, ByteSlice collect);
    void cmdSendDeviceAttributes(Params pars, ByteSlice collect);
    void cmdRequestMode(Params pars, bool decMode);
    void cmdSoftReset() { softReset(); }
    void cmdSetCursorStyle(Params pars);
    void cmdSetScrollRegion(Params pars);
    void cmdSetMargins(Params pars);
    void cmdScrollDown(Params pars);
    void cmdWindowOptions(Params pars);
    // False when the sequence is not one of the flag operations.
    bool handleKittyKeyboardProtocol(Params pars, ByteSlice collect);
    void setLineRenderMode(BufferLine::RenderLineMode mode);
    void cmdScreenAlignmentPattern();
    void cmdCopyRectangularArea(Params pars);
    void cmdFillRectangularArea(Params pars);
    void cmdEraseRectangularArea(Params pars);
    void cmdSelectiveEraseRectangularArea(Params pars);
    void cmdInsertColumns(Params pars);
    void cmdTitleModes(Params pars, bool on);
    void cmdSetApplicationKeypad(bool on);
    void cmdSetSend8bit(bool on);
    void cmdSetMouseShiftCapture(Params pars);
    void cmdCharAttributes(Params pars);
    // SGR 38, 48 or 58 alone, its colour read.
    void cmdExtendedColor(int64_t code, Attribute::Color colour) {
        SgrInterpreter::setExtendedColor(curAttr, code, colour);
    }
    void oscChangeOrQueryColorIndex(ByteSlice data);
    void oscSetTitle(ByteSlice data, bool icon);
    // False when the data is no progress report.
    bool oscProgressReport(ByteSlice data);
    void oscResetCursorColor();
    void oscSetCurrentDocument(ByteSlice data);
    void oscSetCurrentDirectory(ByteSlice data);
    void oscHyperlink(ByteSlice data);
    // startAt: 0 foreground, 1 background, 2 cursor colour.
    void oscSetColors(ByteSlice data, int startAt);
    void oscClipboard(ByteSlice data);
    void oscResetColor(ByteSlice data);
    void oscNotification(ByteSlice data);
    void osciTerm2(ByteSlice data);
    static std::map<std::string, std::string> parseKeyValues(std::string_view text);
    static ImageSizeRequest parseDimension(const std::map<std::string, std::string>& arguments,
                                           const std::string& key);

    // Rectangle of a request as (top, left, bottom, right), or nothing when empty.
    std::optional<std::array<int, 4>> getRectangleFromRequest(Params pars, size_t start) const;
    static std::optional<ProgressReport> parseProgressReport(ByteSlice data) {
        return OscPayload::parseProgressReport(data);
    }
    static std::optional<std::string> parseHyperlinkPayload(std::string_view payload) {
        return OscPayload::parseHyperlinkPayload(payload);
    }
    static void encodeMouseUtf(std::vector<uint8_t>& data, int value);
    static std::vector<std::string>
    getEnvironmentVariables(const std::optional<std::string>& termName, bool trueColor);
    // The LANG that getEnvironmentVariables hands a child.
    static std::string childLanguage();

    // Hooks for protocols handled elsewhere in the engine.
    std::unique_ptr<DcsHandler> makeDcsHandler(ByteSlice collect, uint8_t flag);
    void handleKittyGraphics(ByteSlice data);
    // Drops every image of the active buffer's lines (and of the alternate buffer's while the
    // normal one is active), the Kitty image store and all placement records.
    void clearAllKittyImages();
    // Records the Kitty placement a delegate is creating, when it names an image and a
    // placement, over `cols` by `rows` cells from the cursor.
    void recordKittyPlacement(int cols, int rows);

    // Kitty graphics: the image store and placement records of both buffers, and the placement
    // a delegate is creating, present only during that call.
    KittyGraphicsState kittyGraphicsState;
    std::optional<KittyPlacementContext> kittyPlacementContext;

    // Modes and state read by hosts and handlers.
    bool silentLog = true;
    // Every diagnostic line of the engine and its buffers; standard output unless replaced.
    LogSink logSink = writeLogLineToStandardOutput;
    bool send8bit = false;
    bool applicationKeypad = false;
    bool applicationCursor = false;
    bool sendFocus = false;
    bool cursorHidden = false;
    bool originMode = false;
    bool marginMode = false;
    bool insertMode = false;
    bool wraparound = false;
    bool reverseWraparound = false;
    bool bracketedPasteMode = false;
    bool lineFeedMode = false;
    bool smoothScroll = false;
    bool cursorBlink = false;
    bool allow80To132 = true;
    // DECSCNM: the view draws every cell with its colours swapped; the cells keep their own.
    bool reverseVideo = false;
    bool userScrolling = false;
    bool mouseShiftCapture = false;
    bool xtermTitleSetUtf = false;
    bool xtermTitleSetHex = false;
    bool xtermTitleQueryUtf = false;
    bool xtermTitleQueryHex = false;
    TerminalConformance conformance = TerminalConformance::vt500;
    MouseProtocolEncoding mouseProtocol = MouseProtocolEncoding::x10;
    KeyboardModeState keyboardModeNormal;
    KeyboardModeState keyboardModeAlt;
    std::optional<CharSetMapping> charset;
    std::array<std::optional<CharSetMapping>, 4> gCharsets;
    uint8_t gLevel = 0;
    int gcharset = 0;
    Attribute curAttr;
    int tabStopWidth = 8;
    std::string terminalTitle;
    std::string iconTitle;
    std::vector<std::string> terminalTitleStack;
    std::vector<std::string> terminalIconStack;
    std::optional<std::string> hostCurrentDirectory;
    std::optional<std::string> hostCurrentDocument;
    bool synchronizedOutputActive = false;
    std::optional<HyperlinkTracking> hyperLinkTracking;

private:
    std::unique_ptr<Buffer> makeBuffer(int cols, int rows, std::optional<int> scrollback);
    // Plans which rows are copied and returns at least the UTF-16 length of the buffer's text
    // when no changed cell holds a scalar past U+FFFF: the kept length of each unchanged line,
    // every cell of the others, and the line feeds, found without reading the cells.
    std::size_t planBufferText(BufferKind kind, BufferTextRows& rows,
                               std::u16string_view previous) const;
    // Writes the planned text's units that fit in `capacity` and returns the length of the whole
    // text; keeps the rows once the whole text fitted.
    std::size_t writeBufferAsUtf16(BufferKind kind, BufferTextRows& rows,
                                   std::u16string_view previous, char16_t* out,
                                   std::size_t capacity) const;

    static int clampInt(int64_t value, int64_t low, int64_t high) {
        return static_cast<int>(std::clamp(value, low, high));
    }
    static int positionParameter(int64_t value) {
        return value > 1 ? clampInt(value - 1, 0, countLimit) : 0;
    }
    static CharData blankCell(int32_t value, const Attribute& attribute);
    static int64_t count(Params pars);
    static int64_t param(Params pars, size_t index, int64_t fallback);
    // Inline: the printer asks these for every character.
    // Whether a screen row is double-width or double-height; no row is looked at until a host
    // made one such, so the cursor moves and prints of every other stream pay one test.
    bool isHalfWidthRow(int row) { return halfWidthRowsMade_ && rowShowsHalfWidth(row); }
    bool rowShowsHalfWidth(int row);
    // The last column of a screen row: a double-width or double-height row shows half the columns.
    int lastColumn(int row) { return isHalfWidthRow(row) ? cols_ / 2 - 1 : cols_ - 1; }
    int lastColumn() { return lastColumn(buffer_->y()); }
    int rightLimit() {
        return marginMode ? std::min(buffer_->marginRight(), lastColumn()) : lastColumn();
    }
    // Past the last column: the wrap is pending until the next character arrives.
    bool wrapPending() { return buffer_->x() > lastColumn(); }
    void leaveWrapPending() {
        if (wrapPending()) {
            buffer_->setX(lastColumn());
        }
    }
    BufferLine& lineAt(int index) { return *buffer_->lines()[index]; }
    BufferLine& cursorLine() { return lineAt(buffer_->yBase() + buffer_->y()); }
    Attribute eraseAttribute() const;
    CharData eraseCell() const;
    LastBufferStorage& lastStorage() {
        return lastBufferStorage_[isCurrentBufferAlternate() ? 1 : 0];
    }
    bool lastStorageValid() {
        const LastBufferStorage& last = lastStorage();
        return last.cols == cols_ && last.rows == rows_ && last.y < buffer_->lines().count();
    }
    void insertCell(int32_t code, int width);
    void wrapCursor();
    void printAscii(ByteSlice run);
    void printAsciiWrapping(ByteSlice run);
    void printGeneral(ByteSlice run, size_t lookahead);
    size_t finishPutback(ByteSlice run);
    size_t printOne(ByteSlice run, size_t i);
    size_t printCellRun(ByteSlice run, size_t i, size_t lookahead);
    void storeCellRun(std::span<const int32_t> codes, std::span<const int8_t> widths);
    // Sets lastGraphic_ field by field: a whole CharData built on the stack and copied in makes
    // the copy's wide load wait for the narrow stores that built it, on every print run.
    void rememberGraphic(int32_t code, int8_t width);
    void printByte(uint8_t b);
    void printScalar(char32_t s);
    bool attach(char32_t s);
    std::optional<int> joinColumn();
    bool joinCellIsRegionalIndicator();
    std::u32string_view clusterOf(int32_t code, char32_t& single) const {
        return clusters_.clusterOf(code, single);
    }
    struct LineText {
        std::string text;
        int characters = 0;
    };
    LineText lineText(const BufferLine& line, int start, int end) const;
    void appendCellText(std::string& out, int32_t cellCode) const;
    Buffer& bufferOfKind(BufferKind kind) const;
    bool storeHostText(TerminalDelegate* host, ByteSlice data, std::optional<std::string>& field);
    std::optional<TinyAtom> internPayload(const std::string& value);
    int linkRowWidth(const BufferLine& line) const;
    // A cell's text for link detection: its character, NUL read as a space.
    std::u32string linkCellText(const BufferLine& line, int col) const;
    static std::optional<LinkMatch> linkMatchOverCells(const ImplicitLineMap& map, int lo, int hi,
                                                       int32_t start, int32_t end);
    void storeCell(char32_t s, int width);
    void resetBufferLine(int y, bool clearImages);
    // ED 2: every row of the screen blank, and every image gone.
    void eraseScreen();
    void fillRectangle(const std::array<int, 4>& rect, const CharData& cell);
    void copyMarginCells(int from, int to);
    void blankMarginCells(int line, const CharData& cell);
    void spliceLines(int removeAt, int insertAt, const CharData& fill);
    void prepareBlankLine();
    BufferLinePtr recycledLine(int index, const CharData& fill);
    void scheduleSynchronizedOutputTimeout();
    void syncTrace(std::string_view line) const;
    void configureParser();
    // The alternate buffer's Kitty placements and the images only they used.
    void clearKittyImages();
    void updateKittyRelativePlacements();
    KeyboardModeState& keyboardMode() {
        return isCurrentBufferAlternate() ? keyboardModeAlt : keyboardModeNormal;
    }
    const KeyboardModeState& keyboardMode() const {
        return isCurrentBufferAlternate() ? keyboardModeAlt : keyboardModeNormal;
    }
    void setMode(int64_t mode, ByteSlice collect);
    void resetMode(int64_t mode, ByteSlice collect);
    bool setDecMode(int64_t mode, bool on);
    void switchBuffer(int64_t mode, bool on);
    void switchColumns(int cols);
    void sendWindowSizeReport(TerminalDelegate& host, const WindowManipulationCommand& command);
    void pushTitle(std::vector<std::string>& stack, const std::string& title);
    void popTitle(bool icon);
    int modeStatus(int64_t mode, bool decMode) const;

    TerminalDelegate* tdel_ = nullptr;
    std::weak_ptr<const void> delegateLifetime_;
    TerminalOptions options_;
    int cols_ = 80;
    int rows_ = 25;
    std::unique_ptr<Buffer> normalBuffer_;
    std::unique_ptr<Buffer> altBuffer_;
    Buffer* buffer_ = nullptr;
    std::unique_ptr<EscapeSequenceParser> parser_;
    uint64_t outboundGeneration_ = 0;

    int refreshStart_ = std::numeric_limits<int>::max();
    int refreshEnd_ = -1;
    int scrollInvariantRefreshStart_ = std::numeric_limits<int>::max();
    int scrollInvariantRefreshEnd_ = -1;
    struct MarkedRow {
        int screen;
        int scrollInvariant;
    };
    static constexpr MarkedRow noMarkedRow{std::numeric_limits<int>::min(), 0};
    MarkedRow lastMarkedRow_ = noMarkedRow;
    bool lookChanged_ = false;
    DamagedCells damagedCells_;

    ClusterTable clusters_;
    std::array<LastBufferStorage, 2> lastBufferStorage_{};
    // Whether the character stored last ended in a zero width joiner.
    bool lastStoredJoiner_ = false;
    // The cell of the graphic character printed last, which REP repeats.
    std::optional<CharData> lastGraphic_;
    std::array<uint8_t, 4> putback_{};
    size_t putbackLength_ = 0;
    BufferLinePtr blankLine_;

    TerminalPalette palette_;
    Color foregroundColor_;
    Color backgroundColor_;
    std::optional<Color> cursorColor_;
    bool settingFgColor_ = false;
    bool settingBgColor_ = false;
    bool settingCursorColor_ = false;
    MouseMode mouseMode_ = MouseMode::off;
    // Set by the first double-width or double-height row; only a full reset clears it.
    bool halfWidthRowsMade_ = false;
    // Hyperlink codes interned by this terminal, released by its collector and its destructor.
    std::unordered_set<uint16_t> ownedPayloadCodes_;
    std::shared_ptr<TaskScheduler> scheduler_;
    std::optional<TaskScheduler::TaskId> synchronizedOutputTimeoutItem_;
};

} // namespace kestrix
