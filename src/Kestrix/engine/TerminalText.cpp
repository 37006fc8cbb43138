// Turning buffer contents back into text: selections, single lines and whole-buffer dumps.
#include "Kestrix/buffer/Utf16.h"
#include "Kestrix/buffer/Utf8.h"
#include "Kestrix/engine/Terminal.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

namespace kestrix {

namespace {

LineFragment lineBreakFragment(int row) {
    return LineFragment{"\n", row - 1, -1, 1};
}

// An empty row is one nothing was ever written to: all codes 0 and plain default attributes.
bool isEmptyRow(const BufferLine& line) {
    return !line.hasAnyContent();
}

// Every cell of the line as the scalar it holds (a space for cluster codes).
template <typename Cell> void lineForEachScalar(const BufferLine& line, Cell cell) {
    // Cells past the trimmed length are skipped, so trailing blanks do not reach the dumps.
    const int n = std::min(line.getTrimmedLength(), line.dataSize());
    for (int col = 0; col < n; ++col) {
        const int32_t cellCode = line[col].code;
        cell(isValidScalar(cellCode) ? static_cast<char32_t>(cellCode) : U' ');
    }
}

constexpr int rowPrefetchDistance = 16;

} // namespace

// A cell without text, and a zero scalar inside a cluster, both come out as a space, so gaps
// between words survive in the copied text.
void Terminal::appendCellText(std::string& out, int32_t cellCode) const {
    char32_t single = 0;
    const std::u32string_view cluster = clusterOf(cellCode, single);
    if (cluster.empty()) {
        out.push_back(' ');
        return;
    }
    for (const char32_t scalar : cluster) {
        appendUtf8(out, scalar == 0 ? U' ' : scalar);
    }
}

// Converts columns start up to but excluding end; an end of -1 means the full line. The trimmed
// length caps both cases, which drops trailing blanks. The characters field counts cells that
// produced text, not bytes, so a wide character or a cluster counts once.
Terminal::LineText Terminal::lineText(const BufferLine& line, int start, int end) const {
    if (end == -1) {
        end = line.dataSize();
    }
    end = std::min(end, line.getTrimmedLength());
    LineText result;
    for (int col = std::max(start, 0); col < end; ++col) {
        const CharData& cell = line[col];
        // Reached when start falls on the second half of a wide character: that half holds code 0
        // and would otherwise add a stray space.
        if (cell.code == 0 && col > 0 && line[col - 1].width == 2) {
            continue;
        }
        appendCellText(result.text, cell.code);
        ++result.characters;
        // Steps over the second half of a wide character. The cells a, wide, 0, b give three
        // characters with no space after the wide one.
        if (cell.width == 2 && col + 1 < end && line[col + 1].code == 0) {
            ++col;
        }
    }
    return result;
}

std::string Terminal::translateBufferLineToString(Buffer& buffer, int line, int start,
                                                  int end) const {
    return lineText(*buffer.lines()[line], start, end).text;
}

std::string Terminal::getText(Position start, Position end) const {
    // A selection dragged backwards is put in order first, since the code below assumes start
    // comes before end.
    if (start.row > end.row || (start.row == end.row && start.col >= end.col)) {
        std::swap(start, end);
    }
    const int count = buffer_->lines().count();
    if (start == end || start.row < 0 || start.row >= count) {
        return {};
    }
    end.row = std::min(end.row, count - 1);
    std::string text;
    for (const Line& line : _getSelectedLines(start, end, *buffer_)) {
        for (const LineFragment& fragment : line.fragments) {
            if (fragment.text) {
                text += *fragment.text;
            }
        }
    }
    return text;
}

// Expects ordered positions with both rows inside the buffer, which getText() ensures. Empty rows
// are held back in deferred until a later row with content proves they lie inside the text, so
// empty rows at the end of a selection vanish. Rows a, empty, empty, b give four lines reading
// "a", two blank ones and "b"; with b empty as well, only "a" remains.
std::vector<Line> Terminal::_getSelectedLines(Position start, Position end, Buffer& buffer) const {
    CircularBufferLineList& lines = buffer.lines();
    std::vector<Line> result(1);
    std::vector<LineFragment> deferred;
    const auto fragment = [this, &lines](int row, int from, int to, int location) {
        LineText text = lineText(*lines[row], from, to);
        return LineFragment{std::move(text.text), row, location, text.characters};
    };
    const auto newLine = [&result] { result.emplace_back(); };
    // Each deferred empty row becomes a line of its own, ending with its line break.
    const auto flush = [&] {
        for (size_t i = 0; i < deferred.size(); ++i) {
            // A held-back break carries the number of the row above, so a change of row number is
            // where a new line starts.
            if (i > 0 && deferred[i].line != deferred[i - 1].line) {
                newLine();
            }
            result.back().add(std::move(deferred[i]));
        }
        deferred.clear();
    };
    const auto breakBefore = [&](int row) {
        // A wrapped row continues the line above, so a long line that was folded on screen is
        // returned without a break.
        if (!lines[row]->isWrapped) {
            result.back().add(lineBreakFragment(row));
            newLine();
        }
    };

    if (!isEmptyRow(*lines[start.row])) {
        // On a multi-row selection the first row runs to its end; end.col applies only when the
        // selection begins and ends on the same row.
        const int to = end.row > start.row ? -1 : end.col;
        result.back().add(fragment(start.row, start.col, to, start.col));
    }
    for (int row = start.row + 1; row < end.row; ++row) {
        if (isEmptyRow(*lines[row])) {
            if (!lines[row]->isWrapped) {
                deferred.push_back(lineBreakFragment(row));
            }
            deferred.push_back(fragment(row, 0, -1, 0));
            continue;
        }
        flush();
        breakBefore(row);
        result.back().add(fragment(row, 0, -1, 0));
    }
    // A one-row selection was completed by the first fragment. If the last row is empty, returning
    // here also discards the breaks still held back.
    if (end.row == start.row || isEmptyRow(*lines[end.row])) {
        return result;
    }
    flush();
    breakBefore(end.row);
    result.back().add(fragment(end.row, 0, end.col, 0));
    return result;
}

Buffer& Terminal::bufferOfKind(BufferKind kind) const {
    return kind == BufferKind::normal ? *normalBuffer_
           : kind == BufferKind::alt  ? *altBuffer_
                                      : *buffer_;
}

// Dumps the buffer line by line in the given encoding, or returns nothing if ICU cannot open a
// converter for it.
std::vector<uint8_t> Terminal::getBufferAsData(BufferKind kind, const char* encoding) const {
    Buffer& source = bufferOfKind(kind);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(encoding, &status),
                                                                       &ucnv_close);
    if (U_FAILURE(status)) {
        return {};
    }
    // Makes conversion stop with an error at a character the encoding cannot represent, instead of
    // substituting another. convertLine then leaves that line out, together with its line feed.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    std::vector<uint8_t> out;
    std::u32string scalars;
    std::vector<char> bytes;
    const auto convertLine = [&] {
        const icu::UnicodeString text = icu::UnicodeString::fromUTF32(
            reinterpret_cast<const UChar32*>(scalars.data()), static_cast<int32_t>(scalars.size()));
        scalars.clear();
        bytes.resize(static_cast<size_t>(
            UCNV_GET_MAX_BYTES_FOR_STRING(text.length(), ucnv_getMaxCharSize(converter.get()))));
        // ICU calls do nothing when handed a failed status, so without this reset one failed line
        // would suppress all the later ones.
        status = U_ZERO_ERROR;
        ucnv_resetFromUnicode(converter.get());
        const int32_t written =
            ucnv_fromUChars(converter.get(), bytes.data(), static_cast<int32_t>(bytes.size()),
                            text.getBuffer(), text.length(), &status);
        if (U_FAILURE(status)) {
            return;
        }
        out.insert(out.end(), bytes.begin(), bytes.begin() + written);
        out.push_back(0x0A);
    };
    CircularBufferLineList& lines = source.lines();
    for (int i = 0; i < lines.count(); ++i) {
        lineForEachScalar(*lines[i], [&scalars](char32_t scalar) { scalars.push_back(scalar); });
        convertLine();
    }
    return out;
}

// Decides which rows can be copied from previous and returns a size estimate for the output. A
// kept row counts its known length, a changed one a unit per cell, plus one for each line break: a
// kept row of 12 units and a changed one of 80 cells give 13 + 81 = 94. Scalars above 0xFFFF take
// two units, so the real length can be larger.
std::size_t Terminal::planBufferText(BufferKind kind, BufferTextRows& rows,
                                     std::u16string_view previous) const {
    CircularBufferLineList& lines = bufferOfKind(kind).lines();
    rows.begin(previous.size());
    std::size_t length = 0;
    for (int i = 0; i < lines.count(); ++i) {
        // Each row is an allocation of its own: asking for rows ahead overlaps their misses.
        if (i + rowPrefetchDistance < lines.count()) {
            __builtin_prefetch(lines.existing(i + rowPrefetchDistance).get());
        }
        const BufferLine& line = *lines[i];
        const BufferTextRows::Row* const kept = rows.plan(line);
        length += (kept ? kept->length : static_cast<std::size_t>(line.dataSize())) + 1;
    }
    return length;
}

// Writes what planBufferText() planned, so the buffer must not change between the two calls, and
// previous must be the text the kept offsets refer to. It must not share storage with out, because
// kept rows are copied while out fills. The result is the length needed, even beyond capacity:
// needing 13 units with room for 10 returns 13, and the output is then incomplete.
std::size_t Terminal::writeBufferAsUtf16(BufferKind kind, BufferTextRows& rows,
                                         std::u16string_view previous, char16_t* out,
                                         std::size_t capacity) const {
    CircularBufferLineList& lines = bufferOfKind(kind).lines();
    const std::vector<const BufferTextRows::Row*>& planned = rows.planned();
    rows.startText();
    std::size_t length = 0;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const std::size_t start = length;
        if (const BufferTextRows::Row* const kept = planned[i]) {
            if (length + kept->length <= capacity) {
                std::copy_n(previous.data() + kept->offset, kept->length, out + length);
            }
            length += kept->length;
            rows.add({kept->identity, kept->generation, start, kept->length});
        } else {
            const BufferLine& line = *lines[static_cast<int>(i)];
            lineForEachScalar(line, [&](char32_t scalar) {
                const std::size_t units = scalar >= 0x10000 ? 2 : 1;
                if (length + units <= capacity) {
                    writeUtf16(out + length, scalar);
                }
                length += units;
            });
            // Stores where the row's text lies, without its line break, so that a later call can
            // copy it while identity and generation still match.
            rows.add({line.identity, line.generation, start, length - start});
        }
        if (length < capacity) {
            out[length] = u'\n';
        }
        ++length;
    }
    // Only a text that fitted is committed, since offsets into a truncated one would later copy
    // units that were never written.
    if (length <= capacity) {
        rows.commit(length);
    }
    return length;
}

std::u16string Terminal::getBufferAsUtf16(BufferKind kind) const {
    std::u16string out;
    writeBufferAsUtf16(kind, [&out](std::size_t length) {
        // Resizing can move the string's storage, so the pointer is fetched after the resize.
        out.resize(length);
        return out.data();
    });
    return out;
}

} // namespace kestrix
