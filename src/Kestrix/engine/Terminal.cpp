/*
 * Carries the emulator's lifetime, reset, resize, redraw ranges, colours and character sets. Bytes
 * go from feed into the parser, whose handlers change the modes and the screen that buffer_ points
 * at; replies and notices go out through the delegate, looked up again for each notice because the
 * host may be gone. buffer_ is a plain pointer into one of two owned buffers, so code that
 * replaces or switches a buffer has to repoint it. Changes widen the redraw ranges until
 * clearUpdateRange empties them.
 */
#include "Kestrix/engine/Terminal.h"

#include "Kestrix/buffer/CharSets.h"
#include "Kestrix/buffer/TinyAtom.h"
#include "Kestrix/engine/SgrInterpreter.h"

#include <cstdlib>
#include <locale.h>
#include <string_view>
#include <unordered_set>

namespace kestrix {

// The order matters: the palette is built from the two colours set in the initialisers,
// configureParser needs the parser, and setup dereferences both buffers. With the delegate set
// first, setup's setMouseMode already calls the host while the terminal is still being
// constructed.
Terminal::Terminal(TerminalDelegate* delegate, const TerminalOptions& options)
    : options_(options), foregroundColor_(Color::defaultForeground()),
      backgroundColor_(Color::defaultBackground()) {
    setDelegate(delegate);
    rebuildAnsiPalette(false);
    parser_ = std::make_unique<EscapeSequenceParser>(this);
    // Made at their final size, so the first setup's resize has nothing to do.
    const int startCols = std::max(options_.cols, MINIMUM_COLS);
    const int startRows = std::max(options_.rows, MINIMUM_ROWS);
    normalBuffer_ = makeBuffer(startCols, startRows, options_.scrollback);
    normalBuffer_->fillViewportRows();
    // Its rows are not filled here; activateAltBuffer does that on each switch to it.
    altBuffer_ = makeBuffer(startCols, startRows, std::nullopt);
    buffer_ = normalBuffer_.get();
    configureParser();
    blankLine_ = std::make_shared<BufferLine>(0);
    setup(false);
}

// Payload codes are held in a table outside the terminal, so they have to be handed back. The
// scheduler is shared and can outlive the terminal, so a timeout still pending there must be
// cancelled.
Terminal::~Terminal() {
    for (const uint16_t code : ownedPayloadCodes_) {
        TinyAtom::release(code);
    }
    if (scheduler_ && synchronizedOutputTimeoutItem_) {
        scheduler_->cancel(*synchronizedOutputTimeoutItem_);
    }
}

// Pointer and lifetime are replaced together. A null delegate gets an empty weak pointer, which
// counts as expired, so delegate() answers nullptr for it just as for a destroyed host.
void Terminal::setDelegate(TerminalDelegate* delegate) {
    tdel_ = delegate;
    delegateLifetime_ = delegate != nullptr ? delegate->lifetime() : std::weak_ptr<const void>();
}

// MARK: - Feeding, generation and replies

void Terminal::feed(ByteSlice bytes) {
    parser_->parse(bytes);
}

void Terminal::feed(std::string_view text) {
    feed(ByteSlice(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void Terminal::setOutboundGeneration(uint64_t generation) {
    // Setting the current value again must not reset the parser, or a sequence split across two
    // feeds would be lost.
    if (generation == outboundGeneration_) {
        return;
    }
    outboundGeneration_ = generation;
    parser_->reset();
}

// Without a host the reply is dropped, not queued. The bytes are copied into the event, so callers
// may pass a temporary string.
void Terminal::sendResponse(std::string_view bytes) {
    TerminalDelegate* host = delegate();
    if (host == nullptr) {
        return;
    }
    TerminalOutboundEvent event;
    event.generation = outboundGeneration_;
    event.segments.push_back({TerminalOutboundOrigin::emulatorGeneratedReply,
                              std::vector<uint8_t>(bytes.begin(), bytes.end())});
    host->send(*this, event);
}

void Terminal::setTerminalFocus(bool focused) {
    if (!sendFocus) {
        return;
    }
    sendResponse(std::string(csiIntroducer()) + (focused ? "I" : "O"));
}

void Terminal::log(std::string_view message) const {
    if (!silentLog) {
        report("Info: " + std::string(message));
    }
}

void Terminal::report(std::string_view line) const {
    if (logSink) {
        logSink(line);
    }
}

// MARK: - Parser wiring

void Terminal::configureParser() {
    EscapeSequenceParser& p = *parser_;
    // The handler only logs; the state goes back to the parser as it came.
    p.errorHandler = [this](ParsingState state) {
        if (!silentLog) {
            log("Kestrix: Parsing error, state: " +
                std::to_string(static_cast<int>(state.currentState)) + " code: " +
                std::to_string(state.code) + " position: " + std::to_string(state.position));
        }
        return state;
    };
    const auto list = [](auto values) { return decimalList(values); };
    // For example 0xE9 gives C3 A9: the top two bits go into the first byte, the low six into the
    // second.
    const auto character = [](uint8_t b) {
        // The byte read as the scalar of the same value, in UTF-8.
        return b < 0x80 ? std::string(1, static_cast<char>(b))
                        : std::string{static_cast<char>(0xC0 | (b >> 6)),
                                      static_cast<char>(0x80 | (b & 0x3F))};
    };
    p.csiHandlerFallback = [this, list, character](Params pars, ByteSlice collect, uint8_t code) {
        // log tests silentLog as well; testing it first saves building a message that would be
        // thrown away.
        if (!silentLog) {
            log("Kestrix: Unknown CSI Code (collect=" + list(collect) + " code=" + character(code) +
                " pars=" + list(pars) + ")");
        }
    };
    p.escHandlerFallback = [this, list, character](ByteSlice collect, uint8_t code) {
        if (!silentLog) {
            log("Kestrix: Unknown ESC Code: ESC + " + character(code) + " txt=" + list(collect));
        }
    };
    p.oscHandlerFallback = [this](int64_t code, ByteSlice) {
        if (!silentLog) {
            log("Kestrix: Unknown OSC code: " + std::to_string(code));
        }
    };
    p.apcHandlerFallback = [this, character](uint8_t command, ByteSlice) {
        if (!silentLog) {
            log("Kestrix: Unknown APC code: " + character(command));
        }
    };
}

// A handler already registered for the code is replaced.
void Terminal::registerOscHandler(int64_t code, EscapeSequenceParser::OscHandler handler) {
    parser_->oscHandlers[code] = std::move(handler);
}

// MARK: - Setup, reset and resize

void Terminal::setup(bool isReset) {
    cols_ = std::max(options_.cols, MINIMUM_COLS);
    rows_ = std::max(options_.rows, MINIMUM_ROWS);
    // A reset builds a new normal buffer before switching to it, so the switch lands on the fresh
    // screen; the alternate buffer's lines are left alone.
    if (!isReset) {
        normalBuffer_->resize(cols_, rows_);
        altBuffer_->resize(cols_, rows_);
    } else {
        resetNormalBuffer();
        activateNormalBuffer(false);
    }
    cursorHidden = false;
    applicationKeypad = false;
    applicationCursor = false;
    originMode = false;
    marginMode = false;
    insertMode = false;
    wraparound = true;
    bracketedPasteMode = false;
    keyboardModeNormal = {};
    keyboardModeAlt = {};
    gCharsets = {};
    // charset is a copy of the active slot and is what the printer reads, so it is cleared along
    // with the slots.
    charset = gCharsets[0];
    gcharset = 0;
    gLevel = 0;
    curAttr = Attribute();
    // Goes through the setter, not the field, so that the host hears of the change.
    setMouseMode(MouseMode::off);
    mouseShiftCapture = false;
    // These act on the active buffer, so they have to follow the switch above. The bounds are
    // inclusive and 0-based: 80 columns give a right margin of 79.
    buffer_->setScrollTop(0);
    buffer_->setScrollBottom(rows_ - 1);
    buffer_->setMarginLeft(0);
    buffer_->setMarginRight(cols_ - 1);
    send8bit = false;
    conformance = TerminalConformance::vt500;
    allow80To132 = true;
    reverseVideo = false;
    halfWidthRowsMade_ = false;
    xtermTitleSetUtf = xtermTitleSetHex = xtermTitleQueryUtf = xtermTitleQueryHex = false;
    hyperLinkTracking.reset();
    cursorBlink = false;
    hostCurrentDirectory.reset();
    lineFeedMode = options_.convertEol;
}

// Both callbacks capture this terminal, so the buffer must not be used after it is gone.
std::unique_ptr<Buffer> Terminal::makeBuffer(int cols, int rows, std::optional<int> scrollback) {
    auto buffer = std::make_unique<Buffer>(cols, rows, tabStopWidth, scrollback);
    buffer->scroll = [this](bool isWrapped) { scroll(isWrapped); };
    buffer->logSink = [this](std::string_view line) { report(line); };
    return buffer;
}

void Terminal::resetNormalBuffer() {
    // Has to be read before the assignment below, which destroys the old buffer and would leave
    // buffer_ dangling if it were not repointed.
    const bool wasActive = buffer_ == normalBuffer_.get();
    normalBuffer_ = makeBuffer(cols_, rows_, options_.scrollback);
    normalBuffer_->fillViewportRows();
    normalBuffer_->setupTabStops(-1, tabStopWidth);
    // Slot 0 belongs to the normal buffer. Its zeroed size can't match a terminal of at least 2
    // columns, so lastStorageValid answers false until a cell is stored again.
    lastBufferStorage_[0] = {};
    if (wasActive) {
        buffer_ = normalBuffer_.get();
    }
}

void Terminal::activateNormalBuffer(bool clearAlt) {
    if (buffer_ == normalBuffer_.get()) {
        return;
    }
    // The cursor position is carried across, here and in activateAltBuffer, so it stays put on the
    // screen when the buffers switch.
    normalBuffer_->setX(altBuffer_->x());
    normalBuffer_->setY(altBuffer_->y());
    // The images are cleared before buffer_ changes; activateAltBuffer clears them after, so in
    // both cases the alternate buffer is the active one during the call.
    if (clearAlt) {
        clearKittyImages();
        altBuffer_->clear();
    }
    buffer_ = normalBuffer_.get();
}

void Terminal::activateAltBuffer(const std::optional<Attribute>& fillAttr) {
    if (buffer_ == altBuffer_.get()) {
        return;
    }
    altBuffer_->setX(normalBuffer_->x());
    altBuffer_->setY(normalBuffer_->y());
    altBuffer_->fillViewportRows(fillAttr);
    buffer_ = altBuffer_.get();
    clearKittyImages();
}

void Terminal::resetToInitialState() {
    if (synchronizedOutputActive) {
        endSynchronizedOutput();
    }
    // setup takes the size from the options, which setOptions may have replaced; writing the
    // current size there keeps a reset from changing it.
    options_.rows = rows_;
    options_.cols = cols_;
    // setup shows the cursor without telling the host, so the flag is put back to agree with what
    // the host last heard.
    const bool hidden = cursorHidden;
    setup(true);
    clearAllKittyImages();
    cursorHidden = hidden;
    // Marking the first and the last row covers the whole screen, as the range between them is
    // widened: 24 rows give 0 to 23.
    updateRange(0);
    updateRange(rows_ - 1);
}

// Drops any half-parsed sequence too, which resetToInitialState on its own leaves in the parser.
void Terminal::cmdReset() {
    parser_->reset();
    resetToInitialState();
}

void Terminal::resize(int newCols, int newRows) {
    // Clamped before the comparison, so asking for 1 column on a terminal already 2 wide changes
    // nothing.
    newCols = std::max(newCols, MINIMUM_COLS);
    newRows = std::max(newRows, MINIMUM_ROWS);
    if (newCols == cols_ && newRows == rows_) {
        return;
    }
    if (synchronizedOutputActive) {
        endSynchronizedOutput();
    }
    // Kept because cols_ is overwritten before the tab stops are set up from the old width.
    const int oldCols = cols_;
    // The resize may move the cursor's row, so the saved row is kept relative to it: with the
    // cursor at 20 and the saved row at 15 the distance is -5, and a cursor moved to 10 puts the
    // saved row at 5.
    const int distance = normalBuffer_->savedY - normalBuffer_->y();
    normalBuffer_->resize(newCols, newRows);
    normalBuffer_->savedY = normalBuffer_->y() + distance;
    altBuffer_->resize(newCols, newRows);
    cols_ = options_.cols = newCols;
    rows_ = options_.rows = newRows;
    normalBuffer_->setupTabStops(oldCols, tabStopWidth);
    altBuffer_->setupTabStops(oldCols, tabStopWidth);
    updateRange(0);
    updateRange(rows_ - 1);
}

void Terminal::changeScrollback(std::optional<int> lines) {
    normalBuffer_->changeHistorySize(lines);
    // The options are what resetNormalBuffer builds from, so the new limit survives a reset; no
    // value is recorded as 0.
    options_.scrollback = lines.value_or(0);
    updateRange(0);
    updateRange(rows_ - 1);
}

// MARK: - Redraw ranges

void Terminal::refresh(int startRow, int endRow) {
    updateRange(startRow);
    updateRange(endRow);
}

void Terminal::updateFullScreen() {
    refreshStart_ = 0;
    // One past the last row, where updateRange stops at rows_ - 1: 24 rows give 0 to 24 here.
    // getLine answers nullptr for that extra row.
    refreshEnd_ = rows_;
    scrollInvariantRefreshStart_ = buffer_->yDisp();
    scrollInvariantRefreshEnd_ = buffer_->yDisp() + rows_;
    lastMarkedRow_ = noMarkedRow;
    damagedCells_.markWholeRows();
    lookChanged_ = true;
}

std::optional<std::pair<int, int>> Terminal::getUpdateRange() const {
    // These two values together mean nothing is marked; the first mark replaces both, so row 5
    // alone gives 5 to 5.
    if (refreshStart_ == std::numeric_limits<int>::max() && refreshEnd_ == -1) {
        return std::nullopt;
    }
    return std::pair{refreshStart_, refreshEnd_};
}

// Can be empty while getUpdateRange is not, because rows marked with scrolling set widen only the
// screen range.
std::optional<std::pair<int, int>> Terminal::getScrollInvariantUpdateRange() const {
    if (scrollInvariantRefreshStart_ == std::numeric_limits<int>::max() &&
        scrollInvariantRefreshEnd_ == -1) {
        return std::nullopt;
    }
    return std::pair{scrollInvariantRefreshStart_, scrollInvariantRefreshEnd_};
}

void Terminal::clearUpdateRange() {
    refreshStart_ = scrollInvariantRefreshStart_ = std::numeric_limits<int>::max();
    refreshEnd_ = scrollInvariantRefreshEnd_ = -1;
    // Without this, updateRange would take the last marked row for one already in the range and
    // skip it, and its next change would not be redrawn.
    lastMarkedRow_ = noMarkedRow;
    lookChanged_ = false;
    damagedCells_.reset(rows_, cols_);
}

// MARK: - Lines and cells

BufferLinePtr Terminal::getLine(int row) {
    if (row < 0 || row >= rows_) {
        return nullptr;
    }
    const int index = buffer_->yDisp() + row;
    if (index >= buffer_->lines().count()) {
        return nullptr;
    }
    return buffer_->lines()[index];
}

BufferLinePtr Terminal::getScrollInvariantLine(int row) {
    const int index = row - buffer_->linesTop;
    if (index < 0 || index >= buffer_->lines().count()) {
        return nullptr;
    }
    return buffer_->lines()[index];
}

std::optional<CharData> Terminal::getCharData(int col, int row) {
    if (col < 0 || col >= cols_) {
        return std::nullopt;
    }
    const BufferLinePtr line = getLine(row);
    if (!line) {
        return std::nullopt;
    }
    return (*line)[col];
}

std::optional<std::u32string> Terminal::getCharacter(int col, int row) {
    const std::optional<CharData> cell = getCharData(col, row);
    if (!cell) {
        return std::nullopt;
    }
    return character(cell->code);
}

// MARK: - Character codes

CharData Terminal::makeCharData(const Attribute& attribute, int32_t value, int size) const {
    CharData cell;
    cell.attribute = attribute;
    cell.setValue(value, size);
    return cell;
}

// MARK: - Colours

void Terminal::setForegroundColor(const Color& color) {
    foregroundColor_ = color;
    // The host may set the colour again from inside its callback. That nested call stores its
    // colour and returns, which stops the recursion, and the outer call then rebuilds the palette
    // from the colour stored last.
    if (settingFgColor_) {
        return;
    }
    settingFgColor_ = true;
    if (TerminalDelegate* host = delegate()) {
        host->setForegroundColor(*this, color);
    }
    settingFgColor_ = false;
    if (options_.ansi256PaletteStrategy != Ansi256PaletteStrategy::xterm) {
        rebuildAnsiPalette(true);
    }
}

void Terminal::setBackgroundColor(const Color& color) {
    backgroundColor_ = color;
    // A flag of its own, so a host that sets the background while being told of the foreground is
    // still notified.
    if (settingBgColor_) {
        return;
    }
    settingBgColor_ = true;
    if (TerminalDelegate* host = delegate()) {
        host->setBackgroundColor(*this, color);
    }
    settingBgColor_ = false;
    if (options_.ansi256PaletteStrategy != Ansi256PaletteStrategy::xterm) {
        rebuildAnsiPalette(true);
    }
}

void Terminal::setCursorColor(const std::optional<Color>& color) {
    cursorColor_ = color;
    if (settingCursorColor_) {
        return;
    }
    settingCursorColor_ = true;
    if (TerminalDelegate* host = delegate()) {
        host->setCursorColor(*this, color);
    }
    settingCursorColor_ = false;
}

void Terminal::setAnsi256PaletteStrategy(Ansi256PaletteStrategy strategy) {
    if (strategy == options_.ansi256PaletteStrategy) {
        return;
    }
    options_.ansi256PaletteStrategy = strategy;
    rebuildAnsiPalette(true);
}

void Terminal::installPalette(const std::vector<Color>& colors) {
    // When the palette refuses the colours nothing is rebuilt. After a rebuild the host is not
    // told, unlike in setAnsi256PaletteStrategy.
    if (palette_.install(colors)) {
        rebuildAnsiPalette(false);
    }
}

void Terminal::rebuildAnsiPalette(bool notifyDelegate) {
    palette_.rebuild(options_.ansi256PaletteStrategy, backgroundColor_, foregroundColor_);
    if (TerminalDelegate* host = notifyDelegate ? delegate() : nullptr) {
        host->colorChanged(*this, std::nullopt);
    }
}

void Terminal::setMouseMode(MouseMode mode) {
    // The host is called even when the mode stays the same, unlike showCursor and hideCursor,
    // which report only real changes.
    mouseMode_ = mode;
    if (TerminalDelegate* host = delegate()) {
        host->mouseModeChanged(*this);
    }
}

// MARK: - Notifications

void Terminal::showCursor() {
    if (!cursorHidden) {
        return;
    }
    cursorHidden = false;
    if (TerminalDelegate* host = delegate()) {
        host->showCursor(*this);
    }
}

void Terminal::hideCursor() {
    if (cursorHidden) {
        return;
    }
    cursorHidden = true;
    if (TerminalDelegate* host = delegate()) {
        host->hideCursor(*this);
    }
}

void Terminal::setTitle(const std::string& text) {
    terminalTitle = text;
    if (TerminalDelegate* host = delegate()) {
        host->setTerminalTitle(*this, text);
    }
}

void Terminal::setIconTitle(const std::string& text) {
    iconTitle = text;
    if (TerminalDelegate* host = delegate()) {
        host->setTerminalIconTitle(*this, text);
    }
}

void Terminal::cmdBell() {
    if (TerminalDelegate* host = delegate()) {
        host->bell(*this);
    }
}

void Terminal::emitLineFeed() {
    if (TerminalDelegate* host = delegate()) {
        host->linefeed(*this);
    }
}

// MARK: - Character sets

void Terminal::setgLevel(uint8_t level) {
    gLevel = level;
    // A level beyond the four slots selects no set, so text prints unmapped.
    charset = level < gCharsets.size() ? gCharsets[level] : std::nullopt;
}

void Terminal::setgCharset(uint8_t slot, const std::optional<CharSetMapping>& mapping) {
    if (slot >= gCharsets.size()) {
        return;
    }
    gCharsets[slot] = mapping;
    // Filling a slot that is not in use changes no output yet: a set put in slot 1 while gLevel is
    // 0 takes effect once setgLevel(1) copies it.
    if (slot == gLevel) {
        charset = mapping;
    }
}

const CharSetMapping* Terminal::designatedCharset(uint8_t intermediate, uint8_t finalByte) {
    if (std::string_view("()*+").find(static_cast<char>(intermediate)) != std::string_view::npos) {
        return CharSets::find(finalByte);
    }
    // The 96-character designations name sets of their own under the same final bytes.
    if (std::string_view("-./").find(static_cast<char>(intermediate)) != std::string_view::npos) {
        return CharSets::find96(finalByte);
    }
    return nullptr;
}

void Terminal::selectCharset(uint8_t intermediate, uint8_t finalByte) {
    const CharSetMapping* mapping = designatedCharset(intermediate, finalByte);
    // An unknown designation leaves the slot with the set it had.
    if (mapping == nullptr) {
        return;
    }
    uint8_t slot = 0;
    // Slot 0 has no 96-character intermediate; the other three slots each take two, one for either
    // kind of set.
    switch (intermediate) {
    case '(':
        slot = 0;
        break;
    case ')':
    case '-':
        slot = 1;
        break;
    case '*':
    case '.':
        slot = 2;
        break;
    case '+':
    case '/':
        slot = 3;
        break;
    default:
        return;
    }
    // US ASCII maps nothing: printed as if no set were designated, a run takes the fast path.
    setgCharset(slot, mapping->empty() ? std::nullopt : std::optional(*mapping));
}

// MARK: - Payloads

// Releases the hyperlink codes this terminal interned that none of its cells refers to any more.
// Codes interned by other terminals are theirs to collect.
void Terminal::garbageCollectPayload() {
    // Both buffers are scanned with all their lines, since the hidden screen and the scrollback
    // still refer to their links. Code 0 means a cell has no payload.
    std::unordered_set<uint16_t> used;
    for (Buffer* b : {normalBuffer_.get(), altBuffer_.get()}) {
        CircularBufferLineList& lines = b->lines();
        for (int i = 0; i < lines.count(); ++i) {
            const BufferLine& line = *lines[i];
            for (int c = 0; c < line.dataSize(); ++c) {
                if (line[c].payload.code != 0) {
                    used.insert(line[c].payload.code);
                }
            }
        }
    }
    // A code leaves the set in the same step that releases it, so the destructor does not release
    // it a second time.
    std::erase_if(ownedPayloadCodes_, [&used](uint16_t code) {
        if (used.contains(code)) {
            return false;
        }
        TinyAtom::release(code);
        return true;
    });
}

// The user's own LANG; without one en_US.UTF-8 where that locale is installed, else C.UTF-8,
// which every system has: a child told of a missing locale warns on every start.
std::string Terminal::childLanguage() {
    // An empty LANG counts as unset.
    if (const char* lang = std::getenv("LANG"); lang != nullptr && *lang != '\0') {
        return lang;
    }
    // newlocale yields null when the locale is not installed and, unlike setlocale, leaves the
    // process's own locale untouched.
    if (const locale_t probe = ::newlocale(LC_ALL_MASK, "en_US.UTF-8", locale_t{}); probe) {
        ::freelocale(probe);
        return "en_US.UTF-8";
    }
    return "C.UTF-8";
}

std::vector<std::string>
Terminal::getEnvironmentVariables(const std::optional<std::string>& termName, bool trueColor) {
    std::vector<std::string> entries{"TERM=" + termName.value_or("xterm-256color")};
    if (trueColor) {
        entries.emplace_back("COLORTERM=truecolor");
    }
    entries.push_back("LANG=" + childLanguage());
    for (const char* name : {"LOGNAME", "USER", "DISPLAY", "LC_CTYPE", "LC_ALL", "HOME"}) {
        // Unset variables are left out, while one set to an empty string is passed on as NAME=
        // with nothing after it.
        if (const char* value = std::getenv(name)) {
            entries.push_back(std::string(name) + "=" + value);
        }
    }
    return entries;
}

void Terminal::encodeMouseUtf(std::vector<uint8_t>& data, int value) {
    if (value == 2047) {
        data.push_back(0);
    } else if (value < 127) {
        data.push_back(static_cast<uint8_t>(value));
    } else {
        // Two bytes hold 11 bits, hence the cap at 2047. For 300 the bytes are C4 AC: 300 >> 6 is
        // 4, and the low six bits are 0x2C.
        const int v = std::min(value, 2047);
        data.push_back(static_cast<uint8_t>(0xC0 | (v >> 6)));
        data.push_back(static_cast<uint8_t>(0x80 | (v & 0x3F)));
    }
}

// MARK: - Character attributes

void Terminal::cmdCharAttributes(Params pars) {
    // The separators are read from the parser at this moment, so pars must belong to the sequence
    // it is dispatching.
    SgrInterpreter::apply(curAttr, pars, parser_->parameterSeparators(), *this);
}

} // namespace kestrix
