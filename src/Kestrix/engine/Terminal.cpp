#include "Kestrix/engine/Terminal.h"

#include "Kestrix/buffer/CellWords.h"
#include "Kestrix/buffer/CharSets.h"
#include "Kestrix/buffer/TinyAtom.h"
#include "Kestrix/buffer/UnicodeUtil.h"
#include "Kestrix/buffer/Utf8.h"
#include "Kestrix/engine/GraphemeRules.h"
#include "Kestrix/engine/UnicodeWidthData.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace kestrix {

namespace {

// Counts and positions a host sends are clamped to this before any arithmetic.
constexpr int64_t countLimit = 1 << 24;

int clampInt(int64_t value, int64_t low, int64_t high) {
    return static_cast<int>(std::clamp(value, low, high));
}

template <typename Word> uint64_t load(const uint8_t* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Words of eight bytes, the last one overlapping, and overlapping halves for short runs: no loop
// runs out at a length that varies from run to run.
bool isAscii(std::span<const uint8_t> run) {
    const uint8_t* p = run.data();
    const size_t n = run.size();
    uint64_t bits = 0;
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8) {
            bits |= load<uint64_t>(p + i);
        }
        bits |= load<uint64_t>(p + n - 8);
    } else if (n >= 4) {
        bits = load<uint32_t>(p) | load<uint32_t>(p + n - 4);
    } else if (n > 0) {
        bits = p[0] | p[n / 2] | p[n - 1];
    }
    return (bits & 0x8080808080808080ULL) == 0;
}

} // namespace

Terminal::Terminal(TerminalDelegate* delegate, const TerminalOptions& options)
    : tdel_(delegate), options_(options), foregroundColor_(Color::defaultForeground()),
      backgroundColor_(Color::defaultBackground()) {
    installedColors_ = Color::terminalAppColors();
    rebuildAnsiPalette(false);
    parser_ = std::make_unique<EscapeSequenceParser>(this);
    // Made at their final size, so the first setup's resize has nothing to do.
    const int startCols = std::max(options_.cols, MINIMUM_COLS);
    const int startRows = std::max(options_.rows, MINIMUM_ROWS);
    normalBuffer_ = makeBuffer(startCols, startRows, options_.scrollback);
    normalBuffer_->fillViewportRows();
    altBuffer_ = makeBuffer(startCols, startRows, std::nullopt);
    buffer_ = normalBuffer_.get();
    configureParser();
    blankLine_ = std::make_shared<BufferLine>(0);
    setup(false);
}

Terminal::~Terminal() {
    for (const uint16_t code : ownedPayloadCodes_) {
        TinyAtom::release(code);
    }
}

// MARK: - Feeding, generation and replies

void Terminal::feed(ByteSlice bytes) {
    parser_->parse(bytes);
}

void Terminal::feed(std::string_view text) {
    feed(ByteSlice(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void Terminal::setOutboundGeneration(uint64_t generation) {
    if (generation == outboundGeneration_) {
        return;
    }
    outboundGeneration_ = generation;
    parser_->reset();
}

void Terminal::sendResponse(std::string_view bytes) {
    if (tdel_ == nullptr) {
        return;
    }
    TerminalOutboundEvent event;
    event.generation = outboundGeneration_;
    event.segments.push_back({TerminalOutboundOrigin::emulatorGeneratedReply,
                              std::vector<uint8_t>(bytes.begin(), bytes.end())});
    tdel_->send(*this, event);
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
    p.errorHandler = [this](ParsingState state) {
        if (!silentLog) {
            log("Kestrix: Parsing error, state: " +
                std::to_string(static_cast<int>(state.currentState)) + " code: " +
                std::to_string(state.code) + " position: " + std::to_string(state.position));
        }
        return state;
    };
    const auto list = [](auto values) {
        std::string text = "[";
        for (size_t i = 0; i < values.size(); ++i) {
            text += (i == 0 ? "" : ", ") + std::to_string(values[i]);
        }
        return text + "]";
    };
    const auto character = [](uint8_t b) {
        // The byte read as the scalar of the same value, in UTF-8.
        return b < 0x80 ? std::string(1, static_cast<char>(b))
                        : std::string{static_cast<char>(0xC0 | (b >> 6)),
                                      static_cast<char>(0x80 | (b & 0x3F))};
    };
    p.csiHandlerFallback = [this, list, character](Params pars, ByteSlice collect, uint8_t code) {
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

void Terminal::registerOscHandler(int64_t code, EscapeSequenceParser::OscHandler handler) {
    parser_->oscHandlers[code] = std::move(handler);
}

std::unique_ptr<DcsHandler> Terminal::makeDcsHandler(ByteSlice, uint8_t) {
    return nullptr;
}

void Terminal::handleKittyGraphics(ByteSlice data) {
    parser_->apcHandlerFallback('G', data);
}

void Terminal::clearKittyImages() {}

// MARK: - Setup, reset and resize

void Terminal::setup(bool isReset) {
    cols_ = std::max(options_.cols, MINIMUM_COLS);
    rows_ = std::max(options_.rows, MINIMUM_ROWS);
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
    charset = gCharsets[0];
    gcharset = 0;
    gLevel = 0;
    curAttr = Attribute();
    setMouseMode(MouseMode::off);
    mouseShiftCapture = false;
    buffer_->setScrollTop(0);
    buffer_->setScrollBottom(rows_ - 1);
    buffer_->setMarginLeft(0);
    buffer_->setMarginRight(cols_ - 1);
    send8bit = false;
    conformance = TerminalConformance::vt500;
    allow80To132 = true;
    xtermTitleSetUtf = xtermTitleSetHex = xtermTitleQueryUtf = xtermTitleQueryHex = false;
    cursorBlink = false;
    hostCurrentDirectory.reset();
    lineFeedMode = options_.convertEol;
}

std::unique_ptr<Buffer> Terminal::makeBuffer(int cols, int rows, std::optional<int> scrollback) {
    auto buffer = std::make_unique<Buffer>(cols, rows, tabStopWidth, scrollback);
    buffer->scroll = [this](bool isWrapped) { scroll(isWrapped); };
    buffer->logSink = [this](std::string_view line) { report(line); };
    return buffer;
}

void Terminal::resetNormalBuffer() {
    const bool wasActive = buffer_ == normalBuffer_.get();
    normalBuffer_ = makeBuffer(cols_, rows_, options_.scrollback);
    normalBuffer_->fillViewportRows();
    normalBuffer_->setupTabStops(-1, tabStopWidth);
    lastBufferStorage_[0] = {};
    if (wasActive) {
        buffer_ = normalBuffer_.get();
    }
}

void Terminal::activateNormalBuffer(bool clearAlt) {
    if (buffer_ == normalBuffer_.get()) {
        return;
    }
    normalBuffer_->setX(altBuffer_->x());
    normalBuffer_->setY(altBuffer_->y());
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

void Terminal::endSynchronizedOutput() {
    if (!synchronizedOutputActive) {
        return;
    }
    synchronizedOutputActive = false;
    if (tdel_ != nullptr) {
        tdel_->synchronizedOutputChanged(*this, false);
    }
}

void Terminal::resetToInitialState() {
    endSynchronizedOutput();
    options_.rows = rows_;
    options_.cols = cols_;
    const bool hidden = cursorHidden;
    setup(true);
    clearKittyImages();
    cursorHidden = hidden;
    updateRange(0);
    updateRange(rows_ - 1);
}

void Terminal::cmdReset() {
    parser_->reset();
    resetToInitialState();
}

void Terminal::resize(int newCols, int newRows) {
    newCols = std::max(newCols, MINIMUM_COLS);
    newRows = std::max(newRows, MINIMUM_ROWS);
    if (newCols == cols_ && newRows == rows_) {
        return;
    }
    endSynchronizedOutput();
    const int oldCols = cols_;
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
    refreshEnd_ = rows_;
    scrollInvariantRefreshStart_ = buffer_->yDisp();
    scrollInvariantRefreshEnd_ = buffer_->yDisp() + rows_;
}

std::optional<std::pair<int, int>> Terminal::getUpdateRange() const {
    if (refreshStart_ == std::numeric_limits<int>::max() && refreshEnd_ == -1) {
        return std::nullopt;
    }
    return std::pair{refreshStart_, refreshEnd_};
}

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

int32_t Terminal::code(std::u32string_view cluster) {
    if (cluster == U"\r\n") {
        return 10;
    }
    if (cluster.empty()) {
        return 0;
    }
    if (cluster.size() == 1) {
        return codeForScalar(cluster[0]);
    }
    if (const auto found = charToIndexMap_.find(cluster); found != charToIndexMap_.end()) {
        return found->second;
    }
    if (indexToCharMap_.size() >= maxInternedCharacters) {
        // The table is full: keep the base character, which a code can hold directly.
        return static_cast<int32_t>(cluster[0]);
    }
    const auto newCode = static_cast<int32_t>(firstInternedCode + indexToCharMap_.size());
    indexToCharMap_.emplace_back(cluster);
    charToIndexMap_.emplace(std::u32string(cluster), newCode);
    return newCode;
}

// Single scalars above the BMP are interned too, but through their own identity-hashed map.
int32_t Terminal::codeForScalar(char32_t scalar) {
    if (scalar <= 0xFFFF) {
        return static_cast<int32_t>(scalar);
    }
    ScalarCode& cached = scalarCodeCache_[scalar % scalarCodeCache_.size()];
    if (cached.scalar != scalar) {
        cached = {scalar, internScalar(scalar)};
    }
    return cached.code;
}

int32_t Terminal::internScalar(char32_t scalar) {
    if (const auto found = scalarToIndexMap_.find(scalar); found != scalarToIndexMap_.end()) {
        return found->second;
    }
    if (indexToCharMap_.size() >= maxInternedCharacters) {
        return static_cast<int32_t>(scalar);
    }
    const auto newCode = static_cast<int32_t>(firstInternedCode + indexToCharMap_.size());
    indexToCharMap_.emplace_back(1, scalar);
    scalarToIndexMap_.emplace(scalar, newCode);
    return newCode;
}

std::u32string Terminal::character(int32_t value) const {
    char32_t single = 0;
    const std::u32string_view cluster = clusterOf(value, single);
    if (cluster.empty()) {
        return value == 0 ? std::u32string(1, U'\0') : U" ";
    }
    return std::u32string(cluster);
}

std::u32string_view Terminal::clusterOf(int32_t value, char32_t& single) const {
    if (value >= firstInternedCode) {
        const auto index = static_cast<size_t>(value - firstInternedCode);
        return index < indexToCharMap_.size() ? std::u32string_view(indexToCharMap_[index])
                                              : std::u32string_view(U" ");
    }
    if (value <= 0) {
        return {};
    }
    single = isValidScalar(value) ? static_cast<char32_t>(value) : U' ';
    return {&single, 1};
}

CharData Terminal::makeCharData(const Attribute& attribute, int32_t value, int size) const {
    CharData cell;
    cell.attribute = attribute;
    cell.setValue(value, size);
    return cell;
}

// MARK: - Colours

void Terminal::setForegroundColor(const Color& color) {
    foregroundColor_ = color;
    if (settingFgColor_) {
        return;
    }
    settingFgColor_ = true;
    if (tdel_ != nullptr) {
        tdel_->setForegroundColor(*this, color);
    }
    settingFgColor_ = false;
    if (options_.ansi256PaletteStrategy != Ansi256PaletteStrategy::xterm) {
        rebuildAnsiPalette(true);
    }
}

void Terminal::setBackgroundColor(const Color& color) {
    backgroundColor_ = color;
    if (settingBgColor_) {
        return;
    }
    settingBgColor_ = true;
    if (tdel_ != nullptr) {
        tdel_->setBackgroundColor(*this, color);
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
    if (tdel_ != nullptr) {
        tdel_->setCursorColor(*this, color);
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
    if (colors.size() != 16) {
        return;
    }
    installedColors_ = colors;
    rebuildAnsiPalette(false);
}

void Terminal::rebuildAnsiPalette(bool notifyDelegate) {
    const Ansi256PaletteStrategy strategy = options_.ansi256PaletteStrategy;
    defaultAnsiColors_ = strategy == Ansi256PaletteStrategy::xterm
                             ? Color::generateXtermPalette(installedColors_)
                             : Color::generateBase16LabPalette(
                                   installedColors_, backgroundColor_, foregroundColor_,
                                   strategy == Ansi256PaletteStrategy::base16LabHarmonious);
    ansiColors_ = defaultAnsiColors_;
    if (notifyDelegate && tdel_ != nullptr) {
        tdel_->colorChanged(*this, std::nullopt);
    }
}

void Terminal::setMouseMode(MouseMode mode) {
    mouseMode_ = mode;
    if (tdel_ != nullptr) {
        tdel_->mouseModeChanged(*this);
    }
}

// MARK: - Notifications

void Terminal::showCursor() {
    if (!cursorHidden) {
        return;
    }
    cursorHidden = false;
    if (tdel_ != nullptr) {
        tdel_->showCursor(*this);
    }
}

void Terminal::hideCursor() {
    if (cursorHidden) {
        return;
    }
    cursorHidden = true;
    if (tdel_ != nullptr) {
        tdel_->hideCursor(*this);
    }
}

void Terminal::setTitle(const std::string& text) {
    terminalTitle = text;
    if (tdel_ != nullptr) {
        tdel_->setTerminalTitle(*this, text);
    }
}

void Terminal::setIconTitle(const std::string& text) {
    iconTitle = text;
    if (tdel_ != nullptr) {
        tdel_->setTerminalIconTitle(*this, text);
    }
}

void Terminal::emitLineFeed() {
    if (tdel_ != nullptr) {
        tdel_->linefeed(*this);
    }
}

// MARK: - Character sets

void Terminal::setgLevel(uint8_t level) {
    gLevel = level;
    charset = level < gCharsets.size() ? gCharsets[level] : std::nullopt;
}

void Terminal::setgCharset(uint8_t slot, const std::optional<CharSetMapping>& mapping) {
    if (slot >= gCharsets.size()) {
        return;
    }
    gCharsets[slot] = mapping;
    if (slot == gLevel) {
        charset = mapping;
    }
}

void Terminal::selectCharset(uint8_t intermediate, uint8_t finalByte) {
    const CharSetMapping* mapping = CharSets::find(finalByte);
    if (mapping == nullptr) {
        return;
    }
    uint8_t slot = 0;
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
    setgCharset(slot, *mapping);
}

// MARK: - Payloads

// Releases the hyperlink codes this terminal interned that none of its cells refers to any more.
// Codes interned by other terminals are theirs to collect.
void Terminal::garbageCollectPayload() {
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
    std::erase_if(ownedPayloadCodes_, [&used](uint16_t code) {
        if (used.contains(code)) {
            return false;
        }
        TinyAtom::release(code);
        return true;
    });
}

std::vector<std::string>
Terminal::getEnvironmentVariables(const std::optional<std::string>& termName, bool trueColor) {
    std::vector<std::string> entries{"TERM=" + termName.value_or("xterm-256color")};
    if (trueColor) {
        entries.emplace_back("COLORTERM=truecolor");
    }
    entries.emplace_back("LANG=en_US.UTF-8");
    for (const char* name : {"LOGNAME", "USER", "DISPLAY", "LC_TYPE", "HOME"}) {
        if (const char* value = std::getenv(name)) {
            entries.push_back(std::string(name) + "=" + value);
        }
    }
    return entries;
}

// MARK: - Printing

void Terminal::handlePrint(ByteSlice run) {
    if (!charset && putbackLength_ == 0 && !insertMode && !marginMode && isAscii(run)) {
        printAscii(run);
    } else {
        printGeneral(run);
    }
}

void Terminal::wrapCursor() {
    Buffer& b = *buffer_;
    b.setX(marginMode ? b.marginLeft() : 0);
    if (b.y() >= b.scrollBottom()) {
        scroll(true);
    } else {
        b.setY(b.y() + 1);
        BufferLine& line = cursorLine();
        line.isWrapped = true;
        ++line.generation;
    }
    updateRange(b.y());
}

void Terminal::printAscii(ByteSlice run) {
    Buffer& b = *buffer_;
    // The starting row; wrapCursor marks each row it moves to.
    updateRange(b.y());
    size_t i = 0;
    while (i < run.size()) {
        if (b.x() >= cols_) {
            if (!wraparound) {
                // Every character past the edge lands in the last column: the last one stays.
                b.setX(cols_ - 1);
                b.insertAsciiRun(run.last(1), curAttr);
                break;
            }
            wrapCursor();
        }
        const int written = b.insertAsciiRun(run.subspan(i), curAttr);
        if (written <= 0) {
            break;
        }
        i += static_cast<size_t>(written);
    }
    lastBufferStorage_[&b == altBuffer_.get() ? 1 : 0] = {b.yBase() + b.y(), b.x() - 1, cols_,
                                                          rows_};
    lastStoredJoiner_ = false;
}

void Terminal::insertCell(int32_t code, int width) {
    Buffer& b = *buffer_;
    const int right = rightLimit();
    if (b.x() + width - 1 > right) {
        if (!wraparound) {
            if (width == 2) {
                return;
            }
            b.setX(right);
        } else {
            wrapCursor();
        }
    }
    BufferLine& line = cursorLine();
    int x = std::min(b.x(), cols_ - 1);
    if (insertMode) {
        const CharData fill = eraseCell();
        line.insertCells(x, width, right, fill);
        if (line[cols_ - 1].width == 2) {
            line.set(cols_ - 1, fill);
        }
    }
    lastStorage() = {b.yBase() + b.y(), x, cols_, rows_};
    line.set(x, CellWords(curAttr, code, width));
    ++x;
    if (width > 1 && x < cols_) {
        // The second column of a wide character: no character, same colours.
        line.set(x, CellWords(curAttr, 0, 0));
        ++x;
    }
    b.setX(x);
}

void Terminal::storeCell(char32_t s, int width) {
    insertCell(codeForScalar(s), width);
    lastStoredJoiner_ = s == GraphemeRules::zeroWidthJoiner;
}

void Terminal::printByte(uint8_t b) {
    if (b <= 0x7E && charset && !charset->empty()) {
        if (const std::optional<char32_t> mapped = charset->replacement(b)) {
            storeCell(*mapped, 1);
            return;
        }
    }
    const int width = UnicodeWidthData::columnWidth(b);
    if (width >= 1) {
        storeCell(b, width);
    }
}

void Terminal::printGeneral(ByteSlice run) {
    updateRange(buffer_->y());
    std::array<uint8_t, 8> joined{};
    size_t i = 0;
    const auto decode = [this](const uint8_t* p, size_t length) {
        const uint8_t lead = UnicodeUtil::first[p[0]];
        const UnicodeUtil::AcceptRange accept = UnicodeUtil::acceptRanges[lead >> 4];
        bool valid = p[1] >= accept.lo && p[1] <= accept.hi;
        char32_t s = p[0] & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k) {
            valid = valid && (k == 1 || (p[k] & 0xC0) == 0x80);
            s = (s << 6) | (p[k] & 0x3F);
        }
        if (valid) {
            printScalar(s);
        } else {
            printByte(p[0]);
        }
    };
    if (putbackLength_ > 0) {
        // Finish the sequence an earlier run left unfinished.
        const size_t length = UnicodeUtil::first[putback_[0]] & 0x0F;
        const size_t needed = length - putbackLength_;
        if (run.size() < needed) {
            std::copy(run.begin(), run.end(), putback_.begin() + putbackLength_);
            putbackLength_ += run.size();
            return;
        }
        std::copy_n(putback_.begin(), putbackLength_, joined.begin());
        std::copy_n(run.begin(), needed, joined.begin() + putbackLength_);
        putbackLength_ = 0;
        i = needed;
        decode(joined.data(), length);
    }
    while (i < run.size()) {
        const uint8_t b = run[i];
        const uint8_t lead = UnicodeUtil::first[b];
        const size_t length = lead & 0x0F;
        if (lead == UnicodeUtil::asciiByte || lead == UnicodeUtil::invalidByte || length <= 1) {
            printByte(b);
            ++i;
            continue;
        }
        if (run.size() - i < length) {
            std::copy(run.begin() + static_cast<std::ptrdiff_t>(i), run.end(), putback_.begin());
            putbackLength_ = run.size() - i;
            break;
        }
        decode(run.data() + i, length);
        i += length;
    }
    updateRange(buffer_->y());
}

void Terminal::printScalar(char32_t s) {
    int width = UnicodeWidthData::columnWidth(s);
    if (width < 0) {
        return;
    }
    const bool narrow = options_.regionalIndicatorWidth == RegionalIndicatorWidth::narrow;
    const bool regional = GraphemeRules::isRegionalIndicator(s);
    if (width == 2 && narrow && regional) {
        width = 1;
    }
    if (width == 0) {
        attach(s);
        return;
    }
    if (GraphemeRules::isEmojiModifier(s) || s == GraphemeRules::zeroWidthJoiner ||
        GraphemeRules::isVariationSelector(s)) {
        if (!attach(s)) {
            storeCell(s, width);
        }
        return;
    }
    // The flag only filters: the cell itself decides.
    if (lastStoredJoiner_ && lastStorageValid()) {
        const LastBufferStorage last = lastStorage();
        BufferLine& line = lineAt(last.y);
        char32_t single = 0;
        const std::u32string_view cluster =
            clusterOf(line[std::min(last.x, line.dataSize() - 1)].code, single);
        if (!cluster.empty() && cluster.back() == GraphemeRules::zeroWidthJoiner) {
            if (!attach(s)) {
                storeCell(s, width);
            }
            return;
        }
    }
    if (regional) {
        bool attached = false;
        if (!narrow) {
            attached = lastStorageValid() && regionalIndicatorCellAtLeft(-1) && attach(s);
        } else {
            const int x = buffer_->x();
            if (lastStorageValid() && x == lastStorage().x + 1) {
                attached = regionalIndicatorCellAtLeft(-1) && attach(s);
            }
            if (!attached && x >= 1 && regionalIndicatorCellAtLeft(x - 1)) {
                lastStorage() = {buffer_->yBase() + buffer_->y(), x - 1, cols_, rows_};
                attached = attach(s);
            }
        }
        if (attached) {
            return;
        }
    }
    storeCell(s, width);
}

// Whether the cell last stored (col -1), or the cell at col of the cursor row, is exactly one
// regional indicator; a cell given by column must also be one column wide.
bool Terminal::regionalIndicatorCellAtLeft(int col) {
    const CharData* cell = nullptr;
    if (col < 0) {
        const LastBufferStorage last = lastStorage();
        BufferLine& line = lineAt(last.y);
        cell = &line[std::min(last.x, line.dataSize() - 1)];
    } else {
        cell = &cursorLine()[col];
        if (cell->width != 1) {
            return false;
        }
    }
    char32_t single = 0;
    const std::u32string_view cluster = clusterOf(cell->code, single);
    return cluster.size() == 1 && GraphemeRules::isRegionalIndicator(cluster[0]);
}

bool Terminal::attach(char32_t s) {
    if (!lastStorageValid()) {
        return false;
    }
    const LastBufferStorage last = lastStorage();
    BufferLine& line = lineAt(last.y);
    const int col = std::min({last.x, cols_ - 1, line.dataSize() - 1});
    if (col < 0) {
        return false;
    }
    CharData base = line[col];
    char32_t single = 0;
    const std::u32string_view cluster = clusterOf(base.code, single);
    if (cluster.size() >= maxClusterLength || !GraphemeRules::joins(cluster, s)) {
        return false;
    }
    if (s == 0xFE0E || s == 0xFE0F) {
        const auto table = UnicodeWidthData::emojiVs16Base();
        if (UnicodeUtil::bisearch(cluster.back(), table, static_cast<int>(table.size()) - 1) == 0) {
            return true;
        }
    }
    Buffer& b = *buffer_;
    int width = base.width;
    const bool widen =
        (s == 0xFE0F ||
         (GraphemeRules::isRegionalIndicator(s) &&
          options_.regionalIndicatorWidth == RegionalIndicatorWidth::narrow && base.width == 1)) &&
        base.width != 2 && col + 1 < cols_;
    if (widen) {
        CharData filler = base;
        filler.setValue(0, 0);
        filler.payload = {};
        line.set(col + 1, filler);
        b.setX(std::min(b.x() + 1, cols_));
        width = 2;
    } else if (s == 0xFE0E) {
        if (base.width == 2 && b.x() >= 1) {
            b.setX(b.x() - 1);
        }
        width = 1;
    }
    std::array<char32_t, maxClusterLength + 1> text{};
    std::copy(cluster.begin(), cluster.end(), text.begin());
    text[cluster.size()] = s;
    base.setValue(code(std::u32string_view(text.data(), cluster.size() + 1)), width);
    line.set(col, base);
    lastStoredJoiner_ = s == GraphemeRules::zeroWidthJoiner;
    updateRange(last.y - b.yBase());
    return true;
}

// MARK: - Control characters and cursor moves

void Terminal::cmdLineFeedBasic() {
    Buffer& b = *buffer_;
    const int x = b.x();
    if (b.y() == b.scrollBottom()) {
        if (!marginMode || (x >= b.marginLeft() && x <= b.marginRight())) {
            scroll(false);
        }
    } else if (b.y() < rows_ - 1) {
        b.setY(b.y() + 1);
    }
    if (b.x() >= cols_) {
        b.setX(cols_ - 1);
    }
    emitLineFeed();
    if (lineFeedMode) {
        b.setX(originMode && marginMode ? b.marginLeft() : 0);
    }
}

void Terminal::cmdCarriageReturn() {
    Buffer& b = *buffer_;
    b.setX(marginMode && b.x() >= b.marginLeft() ? b.marginLeft() : 0);
}

void Terminal::cmdBackspace() {
    Buffer& b = *buffer_;
    restrictCursor(!reverseWraparound);
    const int left = marginMode ? b.marginLeft() : 0;
    const int right = marginMode ? b.marginRight() : b.cols() - 1;
    const int x = b.x();
    if (x > left) {
        b.setX(x - 1);
        return;
    }
    if (x < left) {
        if (x > 0) {
            b.setX(x - 1);
        }
        return;
    }
    if (!reverseWraparound) {
        return;
    }
    const int y = b.y();
    if (y > b.scrollTop() && y <= b.scrollBottom()) {
        BufferLine& line = cursorLine();
        if (!marginMode && line.isWrapped) {
            line.isWrapped = false;
            ++line.generation;
        }
        b.setY(y - 1);
        b.setX(right);
    } else if (y == b.scrollTop()) {
        b.setY(b.scrollBottom());
        b.setX(right);
    } else if (y > 0) {
        b.setY(y - 1);
        b.setX(right);
    }
}

void Terminal::cmdHorizontalTab() {
    const int next = buffer_->nextTabStop(marginMode, -1);
    if (next >= 0) {
        buffer_->setX(next);
    }
}

void Terminal::cmdNextLine() {
    Buffer& b = *buffer_;
    b.setX(originMode && marginMode ? b.marginLeft() : 0);
    cmdIndex();
}

void Terminal::cmdTabSet() {
    buffer_->tabSet(buffer_->x());
}

void Terminal::restrictCursor(bool limitCols) {
    Buffer& b = *buffer_;
    b.setX(std::clamp(b.x(), 0, limitCols ? cols_ - 1 : cols_));
    if (originMode) {
        b.setY(std::clamp(b.y(), b.scrollTop(), std::max(b.scrollTop(), b.scrollBottom())));
    } else {
        b.setY(std::clamp(b.y(), 0, rows_ - 1));
    }
    updateRange(b.y());
}

void Terminal::setCursor(int col, int row) {
    Buffer& b = *buffer_;
    updateRange(b.y());
    int x = col;
    int y = row;
    int top = 0;
    int bottom = rows_ - 1;
    if (originMode) {
        x += marginMode ? b.marginLeft() : 0;
        y += b.scrollTop();
        top = b.scrollTop();
        bottom = std::max(top, b.scrollBottom());
    }
    // Negative positions leave the cursor where it was, as the buffer's setters do.
    b.setX(std::clamp(x < 0 ? b.x() : x, 0, cols_ - 1));
    b.setY(std::clamp(y < 0 ? b.y() : y, top, bottom));
    updateRange(b.y());
}

void Terminal::cursorForward(int64_t n) {
    Buffer& b = *buffer_;
    int right = marginMode ? b.marginRight() : cols_ - 1;
    if (b.x() > right) {
        right = b.cols() - 1;
    }
    b.setX(clampInt(b.x() + std::clamp<int64_t>(n, 1, countLimit), 0, right));
}

void Terminal::cursorBackward(int64_t n) {
    Buffer& b = *buffer_;
    int left = marginMode ? b.marginLeft() : 0;
    if (b.x() < left) {
        left = 0;
    }
    b.setX(clampInt(b.x() - std::clamp<int64_t>(n, 1, countLimit), left, cols_));
}

void Terminal::cmdBackIndex() {
    Buffer& b = *buffer_;
    if (b.x() != b.marginLeft()) {
        cursorBackward(1);
    } else {
        columnScroll(true, b.x());
    }
}

// MARK: - Scrolling

namespace {

Attribute backgroundOnly(const Attribute& attribute) {
    Attribute result;
    result.bg = attribute.bg;
    return result;
}

CharData blankCell(int32_t value, const Attribute& attribute) {
    CharData cell;
    cell.setValue(value, 1);
    cell.attribute = attribute;
    return cell;
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

} // namespace

Attribute Terminal::eraseAttribute() const {
    return backgroundOnly(curAttr);
}

CharData Terminal::eraseCell() const {
    return blankCell(0, eraseAttribute());
}

void Terminal::prepareBlankLine() {
    const Attribute attribute = eraseAttribute();
    if (blankLine_->dataSize() != buffer_->cols()) {
        blankLine_ = std::make_shared<BufferLine>(buffer_->cols(), blankCell(0, attribute));
    } else if ((*blankLine_)[0].attribute != attribute) {
        // Refilled in place: a background change costs no allocation.
        blankLine_->fill(blankCell(0, attribute));
    }
}

// Copies the margin columns of line `from` into line `to` and resets the target's row state.
void Terminal::copyMarginCells(int from, int to) {
    Buffer& b = *buffer_;
    const int width = b.marginRight() - b.marginLeft() + 1;
    BufferLine& target = lineAt(to);
    target.copyFrom(lineAt(from), b.marginLeft(), b.marginLeft(), width);
    target.isWrapped = false;
    target.renderMode = BufferLine::RenderLineMode::single;
    b.clearImagesFromLine(to);
}

void Terminal::blankMarginCells(int index, const CharData& cell) {
    Buffer& b = *buffer_;
    BufferLine& line = lineAt(index);
    line.replaceCells(b.marginLeft(), b.marginRight() + 1, cell);
    line.isWrapped = false;
    line.renderMode = BufferLine::RenderLineMode::single;
    b.clearImagesFromLine(index);
}

// Turns a line that leaves the screen into a blank one of the screen's width, so that scrolling
// inside regions reuses line objects instead of allocating.
BufferLinePtr Terminal::recycledLine(int index, const CharData& fill) {
    Buffer& b = *buffer_;
    b.clearImagesFromLine(index);
    BufferLinePtr line = b.lines()[index];
    if (line.use_count() > 2 || line->capacity() < b.cols()) {
        return std::make_shared<BufferLine>(b.cols(), fill);
    }
    line->resize(b.cols(), fill);
    line->fill(fill);
    line->isWrapped = false;
    line->renderMode = BufferLine::RenderLineMode::single;
    return line;
}

void Terminal::scroll(bool isWrapped) {
    Buffer& b = *buffer_;
    CircularBufferLineList& lines = b.lines();
    prepareBlankLine();
    blankLine_->isWrapped = isWrapped;
    ++blankLine_->generation;
    const int topRow = b.yBase() + b.scrollTop();
    const int bottomRow = b.yBase() + b.scrollBottom();
    const bool partial = marginMode && (b.marginLeft() > 0 || b.marginRight() < cols_ - 1);
    if (partial) {
        for (int i = topRow; i < bottomRow; ++i) {
            copyMarginCells(i + 1, i);
        }
        blankMarginCells(bottomRow, blankCell(0, eraseAttribute()));
    } else if (b.scrollTop() == 0) {
        const int count = lines.count();
        const bool grows = count < lines.maxLength();
        if (bottomRow == count - 1) {
            if (grows) {
                lines.push(BufferLine::copyOf(*blankLine_));
            } else {
                lines.recycle(eraseAttribute());
                BufferLine& newest = *lines[count - 1];
                newest.isWrapped = isWrapped;
            }
        } else {
            const BufferLinePtr item = BufferLine::copyOf(*blankLine_);
            lines.splice(bottomRow + 1, 0, std::span(&item, 1),
                         [this](int index) { updateRange(index); });
        }
        if (grows) {
            b.setYBase(b.yBase() + 1);
            if (!userScrolling) {
                b.setYDisp(b.yDisp() + 1);
            }
        } else {
            if (b.hasScrollback) {
                ++b.linesTop;
            }
            if (userScrolling) {
                b.setYDisp(std::max(0, b.yDisp() - 1));
            }
        }
    } else {
        if (bottomRow >= lines.count()) {
            report("scroll: bottomRow " + std::to_string(bottomRow) + " >= lines.count " +
                   std::to_string(lines.count()) + ", state: yBase=" + std::to_string(b.yBase()) +
                   " scrollTop=" + std::to_string(b.scrollTop()) +
                   " scrollBottom=" + std::to_string(b.scrollBottom()) +
                   " isAlternate=" + boolText(isCurrentBufferAlternate()));
            return;
        }
        BufferLinePtr line = recycledLine(topRow, blankCell(0, eraseAttribute()));
        line->isWrapped = isWrapped;
        if (bottomRow - topRow >= 1 && !lines.shiftElements(topRow + 1, bottomRow - topRow, -1)) {
            report("Assertion on scroll, state was: bottomRow=" + std::to_string(bottomRow) +
                   " topRow=" + std::to_string(topRow) + " yDisp=" + std::to_string(b.yDisp()) +
                   " linesTop=" + std::to_string(b.linesTop) +
                   " isAlternate=" + boolText(isCurrentBufferAlternate()));
        }
        lines.set(bottomRow, std::move(line));
    }
    if (!userScrolling) {
        b.setYDisp(b.yBase());
    }
    updateRange(b.scrollTop(), true);
    updateRange(b.scrollBottom(), true);
    if (!b.hasScrollback) {
        updateRange(b.scrollTop());
        updateRange(b.scrollBottom());
    }
    if (tdel_ != nullptr) {
        tdel_->scrolled(*this, b.yDisp());
    }
}

void Terminal::cmdIndex() {
    restrictCursor(true);
    Buffer& b = *buffer_;
    const int x = b.x();
    const bool roomBelow = b.y() + 1 <= b.scrollBottom();
    if (marginMode && x < b.marginLeft()) {
        if (roomBelow) {
            b.setY(b.y() + 1);
        }
        return;
    }
    if (roomBelow) {
        b.setY(b.y() + 1);
    } else if (!marginMode || x <= b.marginRight()) {
        scroll(false);
    }
}

void Terminal::reverseIndex() {
    restrictCursor(true);
    Buffer& b = *buffer_;
    const int x = b.x();
    const int y = b.y();
    const bool onTop = y == b.scrollTop();
    if (!onTop || (marginMode && (x < b.marginLeft() || x > b.marginRight()))) {
        if (!onTop && y > 0) {
            b.setY(y - 1);
        }
        return;
    }
    CircularBufferLineList& lines = b.lines();
    const int start = b.yBase() + y;
    if (start >= lines.count()) {
        report("reverseIndex: start index " + std::to_string(start) + " >= lines.count " +
               std::to_string(lines.count()) + ", state: y=" + std::to_string(y) +
               " yBase=" + std::to_string(b.yBase()) + " scrollTop=" +
               std::to_string(b.scrollTop()) + " scrollBottom=" + std::to_string(b.scrollBottom()) +
               " isAlternate=" + boolText(isCurrentBufferAlternate()));
        return;
    }
    const CharData blank = blankCell(0, eraseAttribute());
    const bool partial = marginMode && (b.marginLeft() > 0 || b.marginRight() < cols_ - 1);
    if (partial) {
        for (int i = b.yBase() + b.scrollBottom(); i > start; --i) {
            copyMarginCells(i - 1, i);
        }
        blankMarginCells(start, blank);
    } else {
        const int moved = b.scrollBottom() - y;
        BufferLinePtr line = recycledLine(b.yBase() + b.scrollBottom(), blank);
        if (moved > 0 && !lines.shiftElements(start, moved, 1)) {
            report("Assertion on reverseIndex, state was: y=" + std::to_string(y) +
                   " scrollTop=" + std::to_string(b.scrollTop()) +
                   "  yDisp=" + std::to_string(b.yDisp()) + " linesTop=" +
                   std::to_string(b.linesTop) + " isAlternate=" + boolText(isCurrentBufferAlternate()));
        }
        lines.set(start, std::move(line));
    }
    updateRange(b.scrollTop());
    updateRange(b.scrollBottom());
}

void Terminal::columnIndex(bool back) {
    Buffer& b = *buffer_;
    if (back) {
        cmdBackIndex();
    } else if (b.x() == b.marginRight()) {
        columnScroll(false, b.marginLeft());
    } else if (b.x() != b.cols()) {
        cursorForward(1);
    }
}

void Terminal::columnScroll(bool back, int at) {
    Buffer& b = *buffer_;
    const int x = b.x();
    const int y = b.y();
    if (y < b.scrollTop() || y > b.scrollBottom() || x < b.marginLeft() || x > b.marginRight()) {
        return;
    }
    const int right = marginMode ? b.marginRight() : cols_ - 1;
    const int n = right + 1;
    const int p = ((at % n) + n) % n;
    const CharData insertBlank = blankCell(' ', Attribute::empty);
    const CharData deleteBlank = blankCell(' ', eraseAttribute());
    for (int row = b.scrollTop(); row <= b.scrollBottom(); ++row) {
        BufferLine& line = lineAt(b.yBase() + row);
        if (back) {
            line.copyFrom(line, p, p + 1, right - p);
            line.set(p, insertBlank);
        } else {
            line.copyFrom(line, p + 1, p, right - p);
            line.set(right, deleteBlank);
        }
        ++line.generation;
    }
    updateRange(b.scrollTop());
    updateRange(b.scrollBottom());
}

// MARK: - Screen editing

int64_t Terminal::param(Params pars, size_t index, int64_t fallback) {
    return index < pars.size() ? std::clamp<int64_t>(pars[index], -countLimit, countLimit)
                               : fallback;
}

int64_t Terminal::count(Params pars) {
    return std::max<int64_t>(param(pars, 0, 1), 1);
}

void Terminal::cmdInsertChars(Params pars) {
    Buffer& b = *buffer_;
    if (marginMode && (b.x() < b.marginLeft() || b.x() > b.marginRight())) {
        return;
    }
    const int n = clampInt(count(pars), 1, cols_);
    cursorLine().insertCells(b.x(), n, rightLimit(), eraseCell());
    updateRange(b.y());
}

void Terminal::cmdDeleteChars(Params pars) {
    Buffer& b = *buffer_;
    int n = clampInt(count(pars), 1, cols_);
    if (marginMode) {
        if (b.x() < b.marginLeft() || b.x() > b.marginRight()) {
            return;
        }
        n = std::min(n, b.marginRight() - b.x() + 1);
    }
    if (b.x() == b.cols()) {
        return;
    }
    cursorLine().deleteCells(b.x(), n, rightLimit(), eraseCell());
    updateRange(b.y());
}

void Terminal::cmdEraseChars(Params pars) {
    Buffer& b = *buffer_;
    BufferLine& line = cursorLine();
    const int end = clampInt(b.x() + count(pars), 0, line.dataSize());
    if (b.x() < end) {
        line.replaceCells(b.x(), end, eraseCell());
    }
    updateRange(b.y());
}

void Terminal::cmdEraseInLine(Params pars) {
    Buffer& b = *buffer_;
    BufferLine& line = cursorLine();
    const int length = line.dataSize();
    const int x = std::min(b.x(), length);
    switch (param(pars, 0, 0)) {
    case 0:
        line.replaceCells(x, std::min(cols_, length), eraseCell());
        break;
    case 1:
        line.replaceCells(0, std::min(b.x() + 1, length), eraseCell());
        break;
    case 2:
        line.replaceCells(0, std::min(cols_, length), eraseCell());
        break;
    default:
        break;
    }
    updateRange(b.y());
}

void Terminal::resetBufferLine(int y, bool clearImages) {
    Buffer& b = *buffer_;
    BufferLine& line = lineAt(b.yBase() + y);
    line.replaceCells(0, std::min(cols_, line.dataSize()), eraseCell());
    line.isWrapped = false;
    line.renderMode = BufferLine::RenderLineMode::single;
    if (clearImages) {
        b.clearImagesFromLine(b.yBase() + y);
    }
    updateRange(y);
}

void Terminal::cmdEraseInDisplay(Params pars) {
    Buffer& b = *buffer_;
    const int x = b.x();
    const int y = b.y();
    switch (param(pars, 0, 0)) {
    case 0: {
        updateRange(y);
        BufferLine& line = cursorLine();
        line.replaceCells(std::min(x, line.dataSize()), std::min(cols_, line.dataSize()),
                          eraseCell());
        if (x == 0) {
            line.isWrapped = false;
        }
        for (int row = y + 1; row < rows_; ++row) {
            resetBufferLine(row, false);
        }
        updateRange(rows_ - 1);
        break;
    }
    case 1: {
        updateRange(y);
        BufferLine& line = cursorLine();
        line.replaceCells(0, std::min(x + 1, line.dataSize()), eraseCell());
        line.isWrapped = false;
        if (x + 1 >= cols_ && y < rows_ - 1) {
            lineAt(b.yBase() + y + 1).isWrapped = false;
        }
        for (int row = y - 1; row >= 0; --row) {
            resetBufferLine(row, false);
        }
        updateRange(0);
        break;
    }
    case 2: {
        updateRange(rows_ - 1);
        for (int row = rows_ - 1; row >= 0; --row) {
            resetBufferLine(row, true);
        }
        for (Buffer* each : {normalBuffer_.get(), altBuffer_.get()}) {
            for (int i = 0; each->hasAnyImages() && i < each->lines().count(); ++i) {
                each->clearImagesFromLine(i);
            }
        }
        clearKittyImages();
        updateRange(0);
        break;
    }
    case 3: {
        CircularBufferLineList& lines = b.lines();
        const int excess = lines.count() - rows_;
        if (excess <= 0) {
            break;
        }
        lines.trimStart(excess);
        b.linesTop = 0;
        b.setYBase(std::max(0, b.yBase() - excess));
        b.setYDisp(std::max(0, b.yDisp() - excess));
        break;
    }
    default:
        break;
    }
}

// Removes the line at removeAt and inserts a blank one at insertAt, both as ring splices.
void Terminal::spliceLines(int removeAt, int insertAt, const CharData& fill) {
    Buffer& b = *buffer_;
    const auto mark = [this, &b](int index) { updateRange(index - b.yBase()); };
    const BufferLinePtr line = recycledLine(removeAt, fill);
    b.lines().splice(removeAt, 1, {}, mark);
    b.lines().splice(insertAt, 0, std::span(&line, 1), mark);
}

void Terminal::cmdInsertLines(Params pars) {
    Buffer& b = *buffer_;
    const int y = b.y();
    if (y < b.scrollTop() || y > b.scrollBottom()) {
        return;
    }
    // More lines than the region holds from the cursor down change nothing further.
    const int n = clampInt(count(pars), 1, b.scrollBottom() - y + 1);
    if (!marginMode) {
        for (int k = 0; k < n; ++k) {
            spliceLines(b.yBase() + b.scrollBottom(), b.yBase() + y, eraseCell());
        }
    } else if (b.x() >= b.marginLeft() && b.x() <= b.marginRight()) {
        for (int k = 0; k < n; ++k) {
            for (int r = b.scrollBottom() - 1; r >= y; --r) {
                copyMarginCells(b.yBase() + r, b.yBase() + r + 1);
            }
            blankMarginCells(b.yBase() + y, eraseCell());
        }
    }
    updateRange(y);
    updateRange(b.scrollBottom());
}

void Terminal::cmdDeleteLines(Params pars) {
    restrictCursor(true);
    Buffer& b = *buffer_;
    const int y = b.y();
    if (y < b.scrollTop() || y > b.scrollBottom()) {
        updateRange(y);
        return;
    }
    const int n = clampInt(count(pars), 1, b.scrollBottom() - y + 1);
    if (!marginMode) {
        for (int k = 0; k < n; ++k) {
            spliceLines(b.yBase() + y, b.yBase() + b.scrollBottom(), eraseCell());
        }
    } else if (b.x() >= b.marginLeft() && b.x() <= b.marginRight()) {
        for (int k = 0; k < n; ++k) {
            for (int r = y; r < b.scrollBottom(); ++r) {
                copyMarginCells(b.yBase() + r + 1, b.yBase() + r);
            }
            blankMarginCells(b.yBase() + b.scrollBottom(), eraseCell());
        }
    }
    updateRange(y);
    updateRange(b.scrollBottom());
}

void Terminal::cmdScrollUp(Params pars) {
    Buffer& b = *buffer_;
    const int n = clampInt(count(pars), 1, b.scrollBottom() - b.scrollTop() + 1);
    for (int k = 0; k < n; ++k) {
        if (!marginMode) {
            spliceLines(b.yBase() + b.scrollTop(), b.yBase() + b.scrollBottom(), CharData::Null);
            continue;
        }
        for (int r = b.scrollTop(); r < b.scrollBottom(); ++r) {
            copyMarginCells(b.yBase() + r + 1, b.yBase() + r);
        }
        blankMarginCells(b.yBase() + b.scrollBottom(), CharData::Null);
    }
    updateRange(b.scrollTop());
    updateRange(b.scrollBottom());
}

void Terminal::cmdRepeatPrecedingCharacter(Params pars) {
    Buffer& b = *buffer_;
    BufferLine& line = cursorLine();
    CharData cell = CharData::Null;
    if (b.x() > 0) {
        cell = line[std::min(b.x() - 1, line.dataSize() - 1)];
    }
    // Copies past the edge all overwrite the last column, so a row's worth is enough.
    const int n = clampInt(count(pars), 1, cols_ + 1);
    for (int k = 0; k < n; ++k) {
        b.insertCharacter(cell);
    }
    updateRange(b.y());
}

void Terminal::cmdDeleteColumns(Params pars) {
    Buffer& b = *buffer_;
    const int x = b.x();
    if (b.y() < b.scrollTop() || b.y() > b.scrollBottom() || x == b.cols() ||
        (marginMode && (x < b.marginLeft() || x > b.marginRight()))) {
        return;
    }
    const int right = rightLimit();
    const int width = right + 1 - x;
    const int n = clampInt(count(pars), 1, std::max(width, 1));
    const CharData space = blankCell(' ', eraseAttribute());
    for (int row = b.scrollTop(); row <= b.scrollBottom(); ++row) {
        BufferLine& line = lineAt(b.yBase() + row);
        if (n >= width) {
            line.replaceCells(x, right + 1, space);
        } else {
            line.copyFrom(line, x + n, x, width - n);
            line.replaceCells(right - n + 1, right + 1, space);
        }
        line.isWrapped = false;
        ++line.generation;
    }
    updateRange(b.scrollTop());
    updateRange(b.scrollBottom());
}

// MARK: - Cursor, tab and character-set commands

void Terminal::cmdCursorUp(Params pars) {
    Buffer& b = *buffer_;
    const int limit = b.y() >= b.scrollTop() ? b.scrollTop() : 0;
    b.setY(clampInt(b.y() - count(pars), limit, rows_ - 1));
}

void Terminal::cmdCursorDown(Params pars) {
    Buffer& b = *buffer_;
    const int limit = b.y() <= b.scrollBottom() ? b.scrollBottom() : b.rows() - 1;
    b.setY(clampInt(b.y() + count(pars), 0, limit));
    if (b.x() >= cols_) {
        b.setX(b.x() - 1);
    }
}

void Terminal::cmdCursorCharAbsolute(Params pars) {
    Buffer& b = *buffer_;
    const int base = originMode && marginMode ? b.marginLeft() : 0;
    b.setX(clampInt(base + count(pars) - 1, 0, cols_ - 1));
}

void Terminal::cmdCursorPosition(Params pars) {
    const auto position = [&](size_t i) {
        return i < pars.size() && pars[i] > 1 ? clampInt(pars[i] - 1, 0, countLimit) : 0;
    };
    setCursor(position(1), position(0));
}

void Terminal::cmdCharPosAbsolute(Params pars) {
    buffer_->setX(clampInt(count(pars) - 1, 0, cols_ - 1));
}

void Terminal::cmdHPositionRelative(Params pars) {
    buffer_->setX(clampInt(buffer_->x() + count(pars), 0, cols_ - 1));
}

void Terminal::cmdLinePosAbsolute(Params pars) {
    buffer_->setY(clampInt(count(pars) - 1, 0, rows_ - 1));
}

void Terminal::cmdVPositionRelative(Params pars) {
    Buffer& b = *buffer_;
    b.setY(clampInt(b.y() + count(pars), 0, rows_ - 1));
    if (b.x() >= cols_) {
        b.setX(b.x() - 1);
    }
}

void Terminal::cmdHVPosition(Params pars) {
    Buffer& b = *buffer_;
    const int64_t row = std::max<int64_t>(param(pars, 0, 1), 1) - 1;
    const int64_t col = pars.size() >= 2 ? std::max<int64_t>(param(pars, 1, 1), 1) - 1 : 0;
    b.setY(clampInt(row + (originMode ? b.scrollTop() : 0), 0, rows_ - 1));
    b.setX(clampInt(col + (originMode && marginMode ? b.marginLeft() : 0), 0, cols_ - 1));
}

void Terminal::cmdTabClear(Params pars) {
    Buffer& b = *buffer_;
    const int64_t mode = param(pars, 0, 0);
    if (mode == 0) {
        b.tabClear(b.x());
    } else if (mode == 3) {
        std::fill(b.tabStops.begin(), b.tabStops.end(), false);
    }
}

void Terminal::cmdCursorForwardTab(Params pars) {
    const int64_t first = param(pars, 0, 0);
    const int n = first >= 2 ? clampInt(first, 1, cols_ - 1) : std::min(1, cols_ - 1);
    for (int k = 0; k < n; ++k) {
        const int next = buffer_->nextTabStop(marginMode, -1);
        if (next >= 0) {
            buffer_->setX(next);
        }
    }
}

void Terminal::cmdCursorBackwardTab(Params pars) {
    Buffer& b = *buffer_;
    if (cols_ < b.x()) {
        return;
    }
    const int64_t first = param(pars, 0, 0);
    const int n = first >= 2 ? clampInt(first, 1, b.cols()) : std::min(1, b.cols());
    for (int k = 0; k < n; ++k) {
        const int previous = b.previousTabStop(-1);
        if (previous >= 0) {
            b.setX(previous);
        }
    }
}

void Terminal::cmdSaveCursor(ByteSlice collect) {
    if (!collect.empty()) {
        return;
    }
    Buffer& b = *buffer_;
    b.savedX = b.x();
    b.savedY = b.y();
    b.savedAttr = curAttr;
    b.savedCharset = charset;
    b.savedOriginMode = originMode;
    b.savedMarginMode = marginMode;
    b.savedWraparound = wraparound;
    b.savedReverseWraparound = reverseWraparound;
}

void Terminal::cmdRestoreCursor(ByteSlice collect) {
    if (!collect.empty()) {
        return;
    }
    Buffer& b = *buffer_;
    b.setX(std::clamp(b.savedX, 0, cols_ - 1));
    b.setY(std::clamp(b.savedY, 0, rows_ - 1));
    curAttr = b.savedAttr;
    charset = b.savedCharset;
    originMode = b.savedOriginMode;
    marginMode = b.savedMarginMode;
    wraparound = b.savedWraparound;
    reverseWraparound = b.savedReverseWraparound;
}

void Terminal::cmdSetConformanceLevel(Params pars, ByteSlice) {
    if (pars.empty()) {
        return;
    }
    switch (pars[0]) {
    case 61:
        conformance = TerminalConformance::vt100;
        send8bit = false;
        return;
    case 62:
        conformance = TerminalConformance::vt200;
        break;
    case 63:
        conformance = TerminalConformance::vt300;
        break;
    case 64:
        conformance = TerminalConformance::vt400;
        break;
    default:
        conformance = TerminalConformance::vt500;
        break;
    }
    if (pars.size() >= 2) {
        send8bit = pars[1] == 0 || pars[1] == 2;
    }
}

void Terminal::cmdTitleModes(Params pars, bool on) {
    for (const int64_t value : pars) {
        switch (value) {
        case 0:
            xtermTitleSetHex = on;
            break;
        case 1:
            xtermTitleQueryHex = on;
            break;
        case 2:
            xtermTitleSetUtf = on;
            break;
        case 3:
            xtermTitleQueryUtf = on;
            break;
        default:
            break;
        }
    }
}

// MARK: - Checksums, colour queries and small encoders

std::optional<std::array<int, 4>> Terminal::getRectangleFromRequest(Params pars,
                                                                    size_t start) const {
    const Buffer& b = *buffer_;
    int64_t top = std::max<int64_t>(param(pars, start, 1), 1);
    int64_t left = std::max<int64_t>(param(pars, start + 1, 1), 1);
    const int64_t bottomParam = param(pars, start + 2, -1);
    const int64_t rightParam = param(pars, start + 3, -1);
    int64_t bottom = std::min<int64_t>(rows_, bottomParam >= 0 ? bottomParam : rows_);
    int64_t right = std::min<int64_t>(cols_, rightParam >= 0 ? rightParam : cols_);
    if (originMode) {
        top += b.scrollTop();
        bottom += b.scrollTop();
        left += b.marginLeft();
        right += b.marginLeft();
    }
    if (bottom < top || right < left) {
        return std::nullopt;
    }
    return std::array<int, 4>{clampInt(top - 1, 0, rows_ - 1), clampInt(left - 1, 0, cols_ - 1),
                              clampInt(bottom - 1, 0, rows_ - 1),
                              clampInt(right - 1, 0, cols_ - 1)};
}

void Terminal::cmdDECRQCRA(Params pars) {
    const std::string id = pars.empty() ? "1" : std::to_string(pars[0]);
    uint32_t sum = 0;
    const bool answer = tdel_ != nullptr && tdel_->isProcessTrusted(*this) && pars.size() >= 3;
    if (answer) {
        if (const auto rect = getRectangleFromRequest(pars, 2)) {
            const auto [top, left, bottom, right] = *rect;
            for (int row = top; row <= bottom; ++row) {
                BufferLine& line = lineAt(buffer_->yBase() + row);
                for (int col = left; col <= right; ++col) {
                    const int32_t value = line[std::min(col, line.dataSize() - 1)].code;
                    if (value == 0) {
                        sum += 0x20;
                        continue;
                    }
                    char32_t single = 0;
                    for (const char32_t s : clusterOf(value, single)) {
                        sum += static_cast<uint32_t>(s);
                    }
                }
            }
        }
    }
    char text[16];
    std::snprintf(text, sizeof text, "%04x", answer ? sum : 0U);
    sendResponse(std::string(dcsIntroducer()) + id + "!~" + text + std::string(stringTerminator()));
}

void Terminal::oscChangeOrQueryColorIndex(ByteSlice data) {
    size_t p = 0;
    while (p < data.size()) {
        size_t semi = p;
        while (semi < data.size() && data[semi] != ';') {
            ++semi;
        }
        if (semi >= data.size()) {
            return;
        }
        const int64_t index = EscapeSequenceParser::parseInt(data.subspan(p, semi - p));
        if (index > 255) {
            return;
        }
        const size_t colourStart = semi + 1;
        if (colourStart < data.size() && data[colourStart] == '?') {
            sendResponse(std::string(oscIntroducer()) + "4;" + std::to_string(index) + ";" +
                         ansiColors_[static_cast<size_t>(index)].formatAsXcolor() +
                         std::string(stringTerminator()));
            p = colourStart + 1;
            if (p < data.size() && data[p] == ';') {
                ++p;
            }
            continue;
        }
        size_t end = colourStart;
        while (end < data.size() && data[end] != ';') {
            ++end;
        }
        if (const std::optional<Color> color =
                Color::parseColor(data.subspan(colourStart, end - colourStart))) {
            ansiColors_[static_cast<size_t>(index)] = *color;
            if (tdel_ != nullptr) {
                tdel_->colorChanged(*this, static_cast<int>(index));
            }
        }
        p = end + 1;
    }
}

void Terminal::oscSetTitle(ByteSlice data, bool icon) {
    // Invalid UTF-8 gives the empty title.
    const std::string text = isValidUtf8(data) ? std::string(data.begin(), data.end()) : "";
    if (icon) {
        setIconTitle(text);
    } else {
        setTitle(text);
    }
}

std::optional<ProgressReport> Terminal::parseProgressReport(ByteSlice data) {
    std::vector<std::string> parts(1);
    for (const uint8_t b : data) {
        if (b >= 0x80) {
            return std::nullopt;
        }
        if (b == ';') {
            parts.emplace_back();
        } else {
            parts.back().push_back(static_cast<char>(b));
        }
    }
    if (parts.size() < 2 || parts[0] != "4" || parts[1].size() != 1 || parts[1][0] < '0' ||
        parts[1][0] > '4') {
        return std::nullopt;
    }
    ProgressReport report;
    report.state = static_cast<ProgressReportState>(parts[1][0] - '0');
    if (report.state == ProgressReportState::set) {
        report.progress = 0;
    }
    if (parts.size() >= 3 && !parts[2].empty()) {
        const std::string& text = parts[2];
        size_t k = text[0] == '+' || text[0] == '-' ? 1 : 0;
        if (k == text.size()) {
            return std::nullopt;
        }
        int64_t value = 0;
        for (; k < text.size(); ++k) {
            if (text[k] < '0' || text[k] > '9') {
                return std::nullopt;
            }
            value = std::min<int64_t>(value * 10 + (text[k] - '0'), 1000);
        }
        if (text[0] == '-') {
            value = -value;
        }
        if (report.state != ProgressReportState::remove) {
            report.progress = static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 100));
        }
    }
    return report;
}

std::optional<std::string> Terminal::parseHyperlinkPayload(std::string_view payload) {
    const size_t semi = payload.find(';');
    if (semi == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(payload.substr(semi + 1));
}

void Terminal::encodeMouseUtf(std::vector<uint8_t>& data, int value) {
    if (value == 2047) {
        data.push_back(0);
    } else if (value < 127) {
        data.push_back(static_cast<uint8_t>(value));
    } else {
        const int v = std::min(value, 2047);
        data.push_back(static_cast<uint8_t>(0xC0 | (v >> 6)));
        data.push_back(static_cast<uint8_t>(0x80 | (v & 0x3F)));
    }
}

// MARK: - Character attributes

namespace {

uint8_t component(int64_t value) {
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

} // namespace

// Reads a 38/48/58 colour starting at index start into colour, which stays empty when the
// parameters name none; returns how many parameters it used. The colour goes out through a
// reference: GCC returns a pair through the stack, and reloading it stalls every SGR.
inline size_t Terminal::parseExtendedColor(Params pars, size_t start, bool usesColon,
                                           std::optional<Attribute::Color>& colour) const {
    if (start >= pars.size()) {
        return 0;
    }
    const int64_t mode = pars[start];
    if (!usesColon) {
        if (mode == 5) {
            if (start + 1 >= pars.size()) {
                return 1;
            }
            colour = Attribute::Color::ansi256(component(pars[start + 1]));
            return 2;
        }
        if (mode == 2) {
            if (start + 3 >= pars.size()) {
                return 1;
            }
            colour = Attribute::Color::trueColor(
                component(pars[start + 1]), component(pars[start + 2]), component(pars[start + 3]));
            return 4;
        }
        return 1;
    }
    const std::span<const uint8_t> separators = parser_->parameterSeparators();
    size_t n = 1;
    while (start + n - 1 < separators.size() && start + n < pars.size() &&
           separators[start + n - 1] == ':') {
        ++n;
    }
    if (mode == 5 && n >= 2) {
        colour = Attribute::Color::ansi256(component(pars[start + 1]));
        return n;
    }
    if (mode == 2 && n >= 4) {
        const size_t first = n >= 5 ? start + 2 : start + 1;
        colour = Attribute::Color::trueColor(component(pars[first]), component(pars[first + 1]),
                                             component(pars[first + 2]));
        return n;
    }
    return n;
}

void Terminal::cmdCsiM(Params pars, ByteSlice collect) {
    if (!collect.empty()) {
        parser_->csiHandlerFallback(pars, collect, 'm');
        return;
    }
    if (pars.size() == 1 && pars[0] == 0) {
        curAttr = Attribute();
        return;
    }
    const std::span<const uint8_t> separators = parser_->parameterSeparators();
    const auto colonAfter = [&](size_t i) { return i < separators.size() && separators[i] == ':'; };
    Attribute& a = curAttr;
    size_t i = 0;
    while (i < pars.size()) {
        const int64_t p = pars[i];
        size_t next = i + 1;
        switch (p) {
        case 0:
            a = Attribute();
            break;
        case 1:
            a.style.insert(CharacterStyle::bold);
            break;
        case 2:
            a.style.insert(CharacterStyle::dim);
            break;
        case 3:
            a.style.insert(CharacterStyle::italic);
            break;
        case 4:
            a.style.insert(CharacterStyle::underline);
            a.underlineStyle = UnderlineStyle::single;
            if (colonAfter(i) && i + 1 < pars.size()) {
                next = i + 2;
                switch (pars[i + 1]) {
                case 0:
                    a.style.remove(CharacterStyle::underline);
                    a.underlineStyle = UnderlineStyle::none;
                    break;
                case 2:
                    a.underlineStyle = UnderlineStyle::double_;
                    break;
                case 3:
                    a.underlineStyle = UnderlineStyle::curly;
                    break;
                case 4:
                    a.underlineStyle = UnderlineStyle::dotted;
                    break;
                case 5:
                    a.underlineStyle = UnderlineStyle::dashed;
                    break;
                default:
                    break;
                }
            }
            break;
        case 5:
            a.style.insert(CharacterStyle::blink);
            break;
        case 7:
            a.style.insert(CharacterStyle::inverse);
            break;
        case 8:
            a.style.insert(CharacterStyle::invisible);
            break;
        case 9:
            a.style.insert(CharacterStyle::crossedOut);
            break;
        case 21:
            a.style.insert(CharacterStyle::underline);
            a.underlineStyle = UnderlineStyle::double_;
            break;
        case 22:
            a.style.remove(CharacterStyle::bold | CharacterStyle::dim);
            break;
        case 23:
            a.style.remove(CharacterStyle::italic);
            break;
        case 24:
            a.style.remove(CharacterStyle::underline);
            a.underlineStyle = UnderlineStyle::none;
            break;
        case 25:
            a.style.remove(CharacterStyle::blink);
            break;
        case 27:
            a.style.remove(CharacterStyle::inverse);
            break;
        case 28:
            a.style.remove(CharacterStyle::invisible);
            break;
        case 29:
            a.style.remove(CharacterStyle::crossedOut);
            break;
        case 38:
        case 48:
        case 58: {
            std::optional<Attribute::Color> colour;
            const size_t used = parseExtendedColor(pars, i + 1, colonAfter(i), colour);
            next = i + 1 + std::max<size_t>(used, 1);
            if (colour) {
                (p == 38 ? a.fg : p == 48 ? a.bg : a.underlineColor.emplace()) = *colour;
            }
            break;
        }
        case 39:
            a.fg = Attribute::Color::defaultColor();
            break;
        case 49:
            a.bg = Attribute::Color::defaultColor();
            break;
        case 59:
            a.underlineColor.reset();
            break;
        default:
            if (p >= 30 && p <= 37) {
                a.fg = Attribute::Color::ansi256(static_cast<uint8_t>(p - 30));
            } else if (p >= 40 && p <= 47) {
                a.bg = Attribute::Color::ansi256(static_cast<uint8_t>(p - 40));
            } else if (p >= 90 && p <= 97) {
                a.fg = Attribute::Color::ansi256(static_cast<uint8_t>(p - 82));
            } else if (p >= 100 && p <= 107) {
                a.bg = Attribute::Color::ansi256(static_cast<uint8_t>(p - 92));
            } else if (!silentLog) {
                log("Unknown SGR attribute: " + std::to_string(p));
            }
            break;
        }
        i = next;
    }
}

} // namespace kestrix
