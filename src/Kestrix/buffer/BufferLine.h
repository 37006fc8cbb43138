#pragma once

#include "Kestrix/buffer/CellWords.h"
#include "Kestrix/buffer/CharData.h"
#include "Kestrix/buffer/StyleTable.h"
#include "Kestrix/buffer/TerminalImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrix {

class BufferLine;
// Rows are shared by reference between the ring, the engine and the renderers.
using BufferLinePtr = std::shared_ptr<BufferLine>;
using TerminalImagePtr = std::shared_ptr<TerminalImage>;

// One row of the screen or the scrollback: a contiguous block of cells, row flags and a change
// counter. Every edit advances `generation`; renderers redraw a row when it moved.
// Cells are stored as single words (see storedCell) that index a table of styles shared with the
// other rows of the screen; readers get whole CharData values built from both.
class BufferLine {
public:
    enum class RenderLineMode : std::uint8_t { single, doubleWidth, doubledTop, doubledDown };

    // Text of a cell for translateToString; the default takes the code as a scalar.
    using CharacterProvider = std::function<std::u32string(const CharData&)>;

    // Without a table of styles the row makes one of its own.
    explicit BufferLine(int cols, const std::optional<CharData>& fillData = std::nullopt,
                        bool isWrapped = false, std::shared_ptr<StyleTable> styles = nullptr);
    // A deep copy sharing the table of styles: flags, fill cell, the same image objects and the
    // meaningful cells; generation 0.
    static BufferLinePtr copyOf(const BufferLine& other);
    ~BufferLine();

    BufferLine(const BufferLine&) = delete;
    BufferLine& operator=(const BufferLine&) = delete;

    bool isWrapped = false;
    RenderLineMode renderMode = RenderLineMode::single;
    std::optional<std::vector<TerminalImagePtr>> images;
    std::uint64_t generation = 0;
    // No other row of the process, before or after, has it: with the generation it tells a reader
    // that a row it read earlier still holds the same cells.
    const std::uint64_t identity;

    int dataSize() const { return dataSize_; }
    int capacity() const { return static_cast<int>(cells_.size()); }
    const CharData& fillCharacter() const { return fillCharacter_; }
    const std::shared_ptr<StyleTable>& styleTable() const { return styles_; }

    // Reading past the row reads its last cell. Inline: the printer reads and writes per cell.
    CharData operator[](int index) const { return cellData(stored(index)); }
    // Writing past the row reports it and writes the last cell; advances the generation.
    void set(int index, const CharData& cell) { set(index, CellWords(cell)); }
    void set(int index, const CellWords& cell) {
        if (index >= dataSize_) [[unlikely]] {
            reportIndexOutOfRange();
        }
        const std::uint32_t style = styleIndex(cell.style);
        cells_[static_cast<std::size_t>(clampedIndex(index))] =
            storedCell::withStyle(cell.word, style);
        ++generation;
    }
    // Writes each byte as a cell of width 1 without payload from col on, with one generation
    // step for the whole run; bytes past the row go through set's clamping. Inline: the printer
    // writes every run of plain text through here.
    void setAscii(int col, std::span<const std::uint8_t> bytes, const Attribute& attribute) {
        if (col + static_cast<std::ptrdiff_t>(bytes.size()) > dataSize_) [[unlikely]] {
            setAsciiPastEnd(col, bytes, attribute);
            return;
        }
        setAsciiCells(col, bytes, attribute);
        ++generation;
    }
    // Writes cells of one or two columns from col on, a wide one followed by its empty second
    // column, for as long as they end at or before column last; one generation step for the run.
    // col moves past what was written; returns how many cells that was.
    int setCellRun(int& col, int last, std::span<const std::int32_t> codes,
                   std::span<const std::int8_t> widths, const Attribute& attribute);
    // A cell handed to fillCellRun; width 0 for none.
    struct RunCell {
        std::int32_t code = 0;
        int width = 0;
    };
    struct FilledRun {
        RunCell last;    // the last cell written; width 0 when none was
        RunCell pending; // the first cell that did not fit, not written
    };
    // The same for cells that next() hands out until it hands out none, so that a caller that
    // makes them writes each at once; the first one that does not fit is handed back.
    template <typename Next>
    FilledRun fillCellRun(int& col, int last, const Attribute& attribute, Next&& next) {
        last = std::min(last, dataSize_ - 1);
        const std::uint32_t style = styleIndex(CellStyle(attribute));
        std::uint64_t* const out = cells_.data();
        const std::uint64_t secondColumn = storedCell::pack(0, 0, style);
        // A local rather than the result's field, which would be stored on every cell.
        RunCell pending;
        int x = col;
        for (RunCell cell = next(); cell.width != 0; cell = next()) {
            if (x + cell.width - 1 > last) {
                pending = cell;
                break;
            }
            // The second column goes first, to x itself for a narrow cell, which the cell then
            // overwrites: no branch on the width, which a mix of widths would mispredict.
            out[x + cell.width - 1] = secondColumn;
            out[x] = storedCell::pack(cell.code, cell.width, style);
            x += cell.width;
        }
        RunCell written;
        if (x != col) {
            ++generation;
            // The last cell written is read back rather than kept in registers for every cell:
            // the one left of x, or the wide one whose second column that is (an index rather
            // than a branch, which a mix of widths would mispredict).
            const bool second = storedCell::width(out[x - 1]) == 0;
            const std::uint64_t cell = out[x - 1 - static_cast<int>(second)];
            written = {storedCell::code(cell), storedCell::width(cell)};
        }
        col = x;
        return {written, pending};
    }
    int getWidth(int index) const { return storedCell::width(stored(index)); }
    std::int32_t codeAt(int index) const { return storedCell::code(stored(index)); }
    // A cell's attribute and payload as the two words of its style, which compare at once.
    const CellStyle& styleAt(int index) const {
        return (*styles_)[storedCell::style(stored(index))];
    }
    std::vector<CharData> getData() const;
    std::string debugDescription() const;

    // Columns up to the right end of the last cell with a non-zero code.
    int getTrimmedLength() const;
    bool hasContent(int index) const;
    bool hasAnyContent() const;
    // UTF-32 text of [startCol, endCol); endCol -1 means the row's end.
    std::u32string translateToString(bool trimRight = false, int startCol = 0, int endCol = -1,
                                     bool skipNullCellsFollowingWide = false,
                                     const CharacterProvider& characterProvider = {}) const;

    void resize(int cols, const CharData& fillData);
    // Fills every stored cell, also those past dataSize.
    void fill(const CharData& cell);
    void fill(const CharData& cell, int atCol, int len);
    void replaceCells(int start, int end, const CharData& fillData);
    // Blanks the row's cells with the attribute and drops the images.
    void clear(const Attribute& attribute);
    // Copies len cells; safe when source and destination are this row and overlap.
    void copyFrom(const BufferLine& source, int srcCol, int dstCol, int len);
    // Takes the other row's cells and wrap flag.
    void copyFrom(const BufferLine& line);
    void insertCells(int pos, int n, int rightMargin, const CharData& fillData);
    void deleteCells(int pos, int n, int rightMargin, const CharData& fillData);

    // Appends an image, creating the list when absent.
    void attach(const TerminalImagePtr& image);

private:
    // Compaction renumbers the cells of every row of its table.
    friend class StyleTable;

    int clampedIndex(int index) const { return std::min(index, dataSize_ - 1); }
    std::uint64_t stored(int index) const {
        return cells_[static_cast<std::size_t>(clampedIndex(index))];
    }
    CharData cellData(std::uint64_t cell) const {
        const CellStyle& style = (*styles_)[storedCell::style(cell)];
        return CharData{storedCell::code(cell), static_cast<std::int8_t>(storedCell::width(cell)),
                        style.payload(), style.attribute()};
    }
    std::uint32_t styleIndex(const CellStyle& style) { return styles_->indexOf(style); }
    void fillStored(int from, int count, const CellWords& cell);
    void setAsciiCells(int col, std::span<const std::uint8_t> bytes, const Attribute& attribute) {
        storeAscii(cells_.data() + col, bytes,
                   storedCell::pack(0, 1, styleIndex(CellStyle(attribute))));
    }
    // Words of up to sixteen letters get overlapping stores rather than a loop that runs out at a
    // length varying from word to word (a cell written twice gets the same word both times);
    // longer runs take the loop, which the compiler vectorizes.
    static void storeAscii(std::uint64_t* out, std::span<const std::uint8_t> bytes,
                           std::uint64_t blank) {
        const std::uint8_t* const in = bytes.data();
        const std::size_t n = bytes.size();
        if (n > 16) {
            for (std::size_t i = 0; i < n; ++i) {
                out[i] = blank | in[i];
            }
        } else if (n > 8) {
            storeFour(out, in, blank);
            storeFour(out + 4, in + 4, blank);
            storeFour(out + n - 8, in + n - 8, blank);
            storeFour(out + n - 4, in + n - 4, blank);
        } else if (n >= 4) {
            storeFour(out, in, blank);
            storeFour(out + n - 4, in + n - 4, blank);
        } else if (n > 0) {
            out[0] = blank | in[0];
            out[n / 2] = blank | in[n / 2];
            out[n - 1] = blank | in[n - 1];
        }
    }
    // Four letters widened to cells in two 16-byte stores: stores, not arithmetic, limit how
    // fast short words go out.
    static void storeFour(std::uint64_t* out, const std::uint8_t* in, std::uint64_t blank) {
#ifdef __SSE2__
        std::int32_t four;
        std::memcpy(&four, in, 4);
        const __m128i zero = _mm_setzero_si128();
        const __m128i fill = _mm_set1_epi64x(static_cast<long long>(blank));
        const __m128i dwords =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_or_si128(_mm_unpacklo_epi32(dwords, zero), fill));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2),
                         _mm_or_si128(_mm_unpackhi_epi32(dwords, zero), fill));
#else
        out[0] = blank | in[0];
        out[1] = blank | in[1];
        out[2] = blank | in[2];
        out[3] = blank | in[3];
#endif
    }
    // Another row's cells, with their styles looked up in this row's table when it is another.
    void copyCells(const BufferLine& source, int srcCol, int dstCol, int len);
    void setAsciiPastEnd(int col, std::span<const std::uint8_t> bytes, const Attribute& attribute);
    // Out of line and cold, so the inline setter stays small.
    [[gnu::cold]] static void reportIndexOutOfRange();

    std::vector<std::uint64_t> cells_; // size is the capacity; every cell's style index is valid
    std::shared_ptr<StyleTable> styles_;
    CharData fillCharacter_;
    int dataSize_ = 0;
    std::uint32_t tableSlot_ = 0; // where the table keeps this row
};

} // namespace kestrix
