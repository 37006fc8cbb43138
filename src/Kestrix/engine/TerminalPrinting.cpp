#include "Kestrix/engine/Terminal.h"

#include "Kestrix/buffer/CellWords.h"
#include "Kestrix/buffer/UnicodeUtil.h"
#include "Kestrix/engine/GraphemeRules.h"
#include "Kestrix/engine/UnicodeWidthData.h"

#include <cstring>

namespace kestrix {

namespace {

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

// MARK: - Printing

void Terminal::handlePrint(ByteSlice run) {
    handlePrint(run, isAscii(run));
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

inline void Terminal::rememberGraphic(int32_t code, int8_t width) {
    if (!lastGraphic_) {
        lastGraphic_.emplace();
    }
    lastGraphic_->code = code;
    lastGraphic_->width = width;
    lastGraphic_->payload = {};
    lastGraphic_->attribute = curAttr;
}

void Terminal::printAscii(ByteSlice run) {
    Buffer& b = *buffer_;
    // Most runs end on the row they start on: one store and no wrapping loop.
    if (b.x() + static_cast<std::ptrdiff_t>(run.size()) <= cols_) [[likely]] {
        const int from = b.x();
        b.insertAsciiRun(run, curAttr);
        // A neighbour on each side too: a wide character the run cut in half changed with it.
        updateCells(b.y(), from - 1, b.x() + 1);
    } else {
        // The starting row; wrapCursor marks each row it moves to.
        updateRange(b.y());
        printAsciiWrapping(run);
    }
    lastBufferStorage_[&b == altBuffer_.get() ? 1 : 0] = {b.yBase() + b.y(), b.x() - 1, cols_,
                                                          rows_};
    lastStoredJoiner_ = false;
    rememberGraphic(run.back(), 1);
}

// Out of line: the common case above stays small.
[[gnu::noinline]] void Terminal::printAsciiWrapping(ByteSlice run) {
    Buffer& b = *buffer_;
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
            if (isHalfWidthRow(b.y())) {
                // A row of half the columns: the general path keeps to its last shown column.
                printGeneral(run.subspan(i), 0);
                return;
            }
        }
        const int written = b.insertAsciiRun(run.subspan(i), curAttr);
        if (written <= 0) {
            break;
        }
        i += static_cast<size_t>(written);
    }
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
    rememberGraphic(code, static_cast<int8_t>(width));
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

namespace {

// How many of the first `available` bytes of a sequence whose lead byte starts at p can belong to
// it: the lead, then the second byte in its accepted range, then continuation bytes.
size_t validPrefix(const uint8_t* p, size_t available) {
    if (available < 2) {
        return available;
    }
    const UnicodeUtil::AcceptRange accept =
        UnicodeUtil::acceptRanges[UnicodeUtil::first[p[0]] >> 4];
    if (p[1] < accept.lo || p[1] > accept.hi) {
        return 1;
    }
    size_t k = 2;
    while (k < available && (p[k] & 0xC0) == 0x80) {
        ++k;
    }
    return k;
}

char32_t decodeScalar(const uint8_t* p, size_t length) {
    char32_t s = p[0] & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
        s = (s << 6) | (p[k] & 0x3F);
    }
    return s;
}

constexpr char32_t replacementCharacter = 0xFFFD;

// The length of the sequence a lead byte starts when it can start a valid one of two to four
// bytes, else 0 (ASCII, continuation bytes, and leads no valid sequence has).
constexpr std::array<uint8_t, 256> printRunLeadLengths = [] {
    std::array<uint8_t, 256> lengths{};
    for (size_t b = 0xC2; b <= 0xF4; ++b) {
        lengths[b] = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    }
    return lengths;
}();

// What a sequence of two to four bytes looks like in a little-endian word that starts with it:
// the payload bits of its lead, how far its continuation bytes sit below the word's top and its
// payload above bit 0, and the least scalar its length may carry. Indexed by length, so that
// nothing is shifted into place per character; eight bytes, which an address scales by.
struct PrintRunShape {
    uint8_t leadBits;
    uint8_t continuationShift;
    uint8_t payloadShift;
    uint32_t least;
};
static_assert(sizeof(PrintRunShape) == 8);

constexpr std::array<PrintRunShape, 5> printRunShapes{{
    {},
    {},
    {0x1F, 16, 12, 0x80},
    {0x0F, 8, 6, 0x800},
    {0x07, 0, 0, 0x10000},
}};

// Stands for a broken sequence: beyond every scalar, so that the check for planes beyond the
// width table catches it with no branch of its own.
constexpr char32_t brokenPrintRunScalar = 0xFFFFFFFF;

// The scalar of the sequence of two to four bytes that word starts with (read in memory order),
// or brokenPrintRunScalar when a byte is no continuation or the form is overlong. A check of the
// decoded value stands for the ranges of the second byte (surrogates are left to the width
// lookup), and no branch depends on the length, which a random mix of lengths would mispredict.
// Bytes past the sequence are dropped.
inline char32_t decodePrintRunScalar(uint32_t word, uint32_t length) {
    const PrintRunShape& shape = printRunShapes[length];
    const uint32_t strayBytes = ((word & 0xC0C0C000U) ^ 0x80808000U) << shape.continuationShift;
    const char32_t s = ((word & shape.leadBits) << 18 | (word & 0x3F00U) << 4 |
                        (word & 0x3F0000U) >> 10 | (word & 0x3F000000U) >> 24) >>
                       shape.payloadShift;
    return (strayBytes != 0) | (s < shape.least) ? brokenPrintRunScalar : s;
}

// The last one to three bytes of a run as the start of a word; the zeros after them are no
// continuation bytes.
[[gnu::noinline]] uint32_t loadPrintRunTail(const uint8_t* p, size_t count) {
    uint32_t word = 0;
    for (size_t k = 0; k < count; ++k) {
        word |= uint32_t{p[k]} << (8 * k);
    }
    return word;
}

// The width a scalar beyond the width table prints with; 0 for a broken sequence or one past the
// last scalar.
[[gnu::noinline]] int printRunHighPlaneWidth(char32_t s) {
    return s > 0x10FFFF ? 0 : UnicodeUtil::columnWidth(s);
}

} // namespace

void Terminal::printGeneral(ByteSlice run, size_t lookahead) {
    updateRange(buffer_->y());
    size_t i = 0;
    if (putbackLength_ > 0) {
        i = finishPutback(run);
        if (putbackLength_ > 0) {
            return;
        }
    }
    // Insert mode and the right edge without wraparound need every cell on its own.
    const bool runs = !insertMode && wraparound;
    while (i < run.size()) {
        if (runs && !lastStoredJoiner_) {
            const size_t next = printCellRun(run, i, lookahead);
            if (next > i) {
                i = next;
                continue;
            }
        }
        i = printOne(run, i);
    }
    updateRange(buffer_->y());
}

// Finishes the sequence an earlier run left unfinished, whose kept bytes are a valid prefix;
// returns where the run goes on. The sequence may stay unfinished when the run is short.
size_t Terminal::finishPutback(ByteSlice run) {
    std::array<uint8_t, 8> joined{};
    const size_t length = UnicodeUtil::first[putback_[0]] & 0x0F;
    const size_t kept = putbackLength_;
    const size_t taken = std::min(length - kept, run.size());
    std::copy_n(putback_.begin(), kept, joined.begin());
    std::copy_n(run.begin(), taken, joined.begin() + kept);
    const size_t valid = validPrefix(joined.data(), kept + taken);
    if (valid < kept + taken) {
        // The byte that broke the sequence is read again as the start of what follows.
        putbackLength_ = 0;
        printScalar(replacementCharacter);
        return valid - kept;
    }
    if (kept + taken < length) {
        std::copy_n(joined.begin(), kept + taken, putback_.begin());
        putbackLength_ = kept + taken;
        return run.size();
    }
    putbackLength_ = 0;
    printScalar(decodeScalar(joined.data(), length));
    return taken;
}

// One byte or one sequence through the per-character path; returns where the run goes on.
size_t Terminal::printOne(ByteSlice run, size_t i) {
    const uint8_t b = run[i];
    const uint8_t lead = UnicodeUtil::first[b];
    const size_t length = lead & 0x0F;
    if (lead == UnicodeUtil::asciiByte || lead == UnicodeUtil::invalidByte || length <= 1) {
        printByte(b);
        return i + 1;
    }
    const size_t available = std::min(length, run.size() - i);
    const size_t valid = validPrefix(run.data() + i, available);
    if (valid < available) {
        printScalar(replacementCharacter);
        return i + valid;
    }
    if (available < length) {
        std::copy(run.begin() + static_cast<std::ptrdiff_t>(i), run.end(), putback_.begin());
        putbackLength_ = available;
        return run.size();
    }
    printScalar(decodeScalar(run.data() + i, length));
    return i + length;
}

// Characters that stand on their own, one or two columns wide and nothing that joins a cluster
// or pairs up, are decoded and written to the row one after another, each as soon as it is
// decoded. Returns where that stopped: at the first byte that needs the per-character path.
size_t Terminal::printCellRun(ByteSlice run, size_t i, size_t lookahead) {
    const bool mapped = charset && !charset->empty();
    const uint8_t* p = run.data() + i;
    const uint8_t* const end = run.data() + run.size();
    // A whole word is read where one starts before wordEnd. A sequence cut off by the run's end is
    // broken in its word: the control after the run, or the zeros after the run's last bytes, are
    // no continuation bytes.
    const size_t readable = run.size() + lookahead;
    const uint8_t* const wordEnd = run.data() + (readable >= 3 ? readable - 3 : 0);
    // The next such character as a cell, moving p past it; width 0 for none.
    const auto next = [&]() -> BufferLine::RunCell {
        uint32_t word = 0;
        if (p < wordEnd) [[likely]] {
            std::memcpy(&word, p, sizeof word);
        } else if (p < end) {
            word = loadPrintRunTail(p, static_cast<size_t>(end - p));
        } else {
            return {};
        }
        const auto lead = static_cast<uint8_t>(word);
        const uint32_t length = printRunLeadLengths[lead];
        if (length == 0) {
            // At the run's end the word starts with the control after it.
            if (p >= end || lead >= 0x80 || mapped || lead == 0x7F) {
                return {};
            }
            ++p;
            return {lead, 1};
        }
        const char32_t s = decodePrintRunScalar(word, length);
        // Surrogates and regional indicators have no standalone width: the per-character path
        // replaces the one and pairs the other.
        const int width = s < UnicodeUtil::tableRange ? UnicodeUtil::standaloneTableWidth(s)
                                                      : printRunHighPlaneWidth(s);
        if (width < 1) {
            return {};
        }
        p += length;
        return {codeForScalar(s), width};
    };
    Buffer& b = *buffer_;
    const int right = rightLimit();
    while (true) {
        int x = b.x();
        const BufferLine::FilledRun filled = cursorLine().fillCellRun(x, right, curAttr, next);
        if (filled.last.width != 0) {
            lastStorage() = {b.yBase() + b.y(), x - filled.last.width, cols_, rows_};
            b.setX(x);
            rememberGraphic(filled.last.code, static_cast<int8_t>(filled.last.width));
        }
        if (filled.pending.width == 0) {
            break;
        }
        // The row is full: the cell wraps, or takes the cell rules when it cannot.
        const auto width = static_cast<int8_t>(filled.pending.width);
        storeCellRun(std::span(&filled.pending.code, 1), std::span(&width, 1));
    }
    lastStoredJoiner_ = false;
    return static_cast<size_t>(p - run.data());
}

void Terminal::storeCellRun(std::span<const int32_t> codes, std::span<const int8_t> widths) {
    Buffer& b = *buffer_;
    const int right = rightLimit();
    size_t k = 0;
    while (k < codes.size()) {
        if (b.x() + widths[k] - 1 > right) {
            wrapCursor();
        }
        BufferLine& line = cursorLine();
        int x = b.x();
        const auto written = static_cast<size_t>(
            line.setCellRun(x, right, codes.subspan(k), widths.subspan(k), curAttr));
        if (written == 0) {
            // Too wide for the space there is even after wrapping: the cell's own rules apply.
            insertCell(codes[k], widths[k]);
            ++k;
            continue;
        }
        k += written;
        lastStorage() = {b.yBase() + b.y(), x - widths[k - 1], cols_, rows_};
        b.setX(x);
    }
    lastStoredJoiner_ = false;
    if (!codes.empty()) {
        rememberGraphic(codes.back(), widths.back());
    }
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
        if (const std::optional<int> col = joinColumn()) {
            char32_t single = 0;
            const std::u32string_view cluster = clusterOf(cursorLine()[*col].code, single);
            if (!cluster.empty() && cluster.back() == GraphemeRules::zeroWidthJoiner) {
                if (!attach(s)) {
                    storeCell(s, width);
                }
                return;
            }
        }
    }
    if (regional && joinCellIsRegionalIndicator()) {
        if (narrow) {
            // A narrow indicator pairs with its neighbour even after a resize.
            lastStorage() = {buffer_->yBase() + buffer_->y(), buffer_->x() - 1, cols_, rows_};
        }
        if (attach(s)) {
            return;
        }
    }
    storeCell(s, width);
}

// The column of the cell a joining character belongs to: the cell left of the cursor on the
// cursor's row, or the cell under a pending wrap; the second column of a wide character stands
// for the character. None at column 0.
std::optional<int> Terminal::joinColumn() {
    const BufferLine& line = cursorLine();
    const int x = std::min({buffer_->x(), cols_, line.dataSize()}) - 1;
    if (x < 0) {
        return std::nullopt;
    }
    if (line[x].width == 0 && x > 0 && line[x - 1].width == 2) {
        return x - 1;
    }
    return x;
}

// Whether the cell a character would join is exactly one regional indicator.
bool Terminal::joinCellIsRegionalIndicator() {
    const std::optional<int> col = joinColumn();
    if (!col) {
        return false;
    }
    char32_t single = 0;
    const std::u32string_view cluster = clusterOf(cursorLine()[*col].code, single);
    return cluster.size() == 1 && GraphemeRules::isRegionalIndicator(cluster[0]);
}

bool Terminal::attach(char32_t s) {
    const std::optional<int> joined = joinColumn();
    if (!lastStorageValid() || !joined) {
        return false;
    }
    const int col = *joined;
    BufferLine& line = cursorLine();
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
    lastGraphic_ = base;
    updateRange(b.y());
    return true;
}

} // namespace kestrix
