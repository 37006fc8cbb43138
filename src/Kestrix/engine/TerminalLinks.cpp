// Finding the link under a position: cells marked by OSC 8, and text that looks like a URL or a
// path over the logical line around it.
#include "Kestrix/buffer/Utf16.h"
#include "Kestrix/engine/ImplicitLinkPattern.h"
#include "Kestrix/engine/Terminal.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace kestrix {

namespace {

// Cells taken from either side of a row boundary when testing whether a link crosses it, so at
// most 192 cells reach the pattern.
constexpr int seamSegmentLength = 96;

// Characters allowed at a row boundary inside a link. Quotes, angle brackets and spaces are
// absent, so rows that meet at one of them are not joined by content.
constexpr std::u32string_view continuationCharacters =
    U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#[]@!$&*+,;=%()";

// Rows a lookup walks away from its row in either direction, so the pattern never sees more than
// a few thousand characters (it backtracks badly on long inputs).
int rowWalkLimit(int cols) {
    constexpr int cellsPerSide = 1024;
    // At 80 columns this gives 12 rows each way. The two max calls prevent a division by zero and
    // guarantee at least one row on very wide screens.
    return std::max(1, cellsPerSide / std::max(cols, 1));
}

bool isSecondHalfOfWide(const BufferLine& line, int col) {
    // A wide character fills two cells, the first with width 2 and the second with code 0. Code 0
    // alone proves nothing, so the left neighbour decides.
    return col > 0 && line[col].code == 0 && line[col - 1].width == 2;
}

bool isWhitespace(std::u32string_view character) {
    // Only the first scalar is examined, and an empty string does not count as whitespace.
    return !character.empty() && u_isUWhiteSpace(static_cast<UChar32>(character.front()));
}

bool allContinuationCharacters(std::u32string_view character) {
    return std::all_of(character.begin(), character.end(), [](char32_t scalar) {
        return continuationCharacters.find(scalar) != std::u32string_view::npos;
    });
}

void appendUtf16(std::u16string& out, std::u32string_view character) {
    for (const char32_t scalar : character) {
        char16_t units[2];
        // A scalar above U+FFFF takes two units, so text offsets can run ahead of cell indices;
        // cellOffsets exists to map between them.
        out.append(units, writeUtf16(units, scalar));
    }
}

std::string toUtf8(std::u16string_view text) {
    std::string out;
    // This constructor borrows the text without copying it, and false says that it is not
    // NUL-terminated. The temporary ends with the statement, before the view can go stale.
    icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size())).toUTF8String(out);
    return out;
}

// A match that starts right after "$" is a variable's tail, not a path.
bool followsDollar(std::u16string_view text, int32_t start) {
    return start > 0 && text[static_cast<size_t>(start) - 1] == u'$';
}

} // namespace

// MARK: - Lookup

std::optional<std::string> Terminal::link(LinkLookupLocation at, LinkLookupMode mode) const {
    const std::optional<Position> position = resolveLinkLocation(at, *buffer_);
    if (!position) {
        return std::nullopt;
    }
    // A link marked by OSC 8 wins over text that merely looks like one. The pattern search runs
    // only if none is found here and the mode asks for it.
    if (std::optional<LinkMatch> match = explicitLinkMatch(*position, *buffer_)) {
        return std::move(match->text);
    }
    if (mode == LinkLookupMode::explicitAndImplicit) {
        if (std::optional<LinkMatch> match = implicitLinkMatch(*position, *buffer_)) {
            return std::move(match->text);
        }
    }
    return std::nullopt;
}

std::optional<Position> Terminal::resolveLinkLocation(LinkLookupLocation at, Buffer& buffer) const {
    const int count = buffer.lines().count();
    if (count == 0) {
        return std::nullopt;
    }
    Position position = at.position;
    if (at.kind == LinkLookupLocation::Kind::screen) {
        position.row += buffer.yDisp();
    }
    // A position outside the buffer moves to the nearest cell instead of failing. The empty buffer
    // was ruled out above, so the row range is valid.
    position.col = std::clamp(position.col, 0, cols_ - 1);
    position.row = std::clamp(position.row, 0, count - 1);
    return position;
}

int Terminal::linkRowWidth(const BufferLine& line) const {
    // A line's storage may differ in length from the screen width; the smaller value keeps column
    // indices within both.
    return std::min(line.dataSize(), cols_);
}

std::u32string Terminal::linkCellText(const BufferLine& line, int col) const {
    std::u32string text = character(line[col].code);
    // Zero codes become spaces, so blank cells separate words in the text given to the pattern.
    std::replace(text.begin(), text.end(), U'\0', U' ');
    return text;
}

// MARK: - Explicit links

std::optional<uint16_t> Terminal::payloadCode(Position at, Buffer& buffer) const {
    if (at.row < 0 || at.row >= buffer.lines().count()) {
        return std::nullopt;
    }
    const BufferLine& line = *buffer.lines()[at.row];
    const int width = linkRowWidth(line);
    if (width == 0) {
        return std::nullopt;
    }
    const int col = std::clamp(at.col, 0, width - 1);
    if (line[col].payload.code != 0) {
        return line[col].payload.code;
    }
    // The second half of a wide character may carry no code itself, so the first half is asked and
    // either column finds the link.
    if (isSecondHalfOfWide(line, col) && line[col - 1].payload.code != 0) {
        return line[col - 1].payload.code;
    }
    return std::nullopt;
}

std::optional<LinkMatch> Terminal::explicitLinkMatch(Position at, Buffer& buffer) const {
    const std::optional<uint16_t> code = payloadCode(at, buffer);
    if (!code) {
        return std::nullopt;
    }
    const BufferLine& line = *buffer.lines()[at.row];
    const int width = linkRowWidth(line);
    // The run grows both ways from the position while the code stays the same, within this row
    // only. If columns 5 to 9 share a code and the lookup is at 7, start becomes 5 and end, which
    // is exclusive, becomes 10.
    const auto sameLink = [&](int col) { return payloadCode({col, at.row}, buffer) == code; };
    int start = at.col;
    while (start > 0 && sameLink(start - 1)) {
        --start;
    }
    int end = at.col;
    while (end < width && sameLink(end)) {
        ++end;
    }
    if (start >= end) {
        return std::nullopt;
    }
    const int last = line.dataSize() - 1;
    // The payload is read from the cell itself, then from its left neighbour, for the same
    // wide-character case that payloadCode handles.
    std::optional<std::string> payload = line[std::min(at.col, last)].getPayload();
    if (!payload) {
        payload = line[std::clamp(at.col - 1, 0, last)].getPayload();
    }
    const std::optional<std::string> uri = payload ? parseHyperlinkPayload(*payload) : std::nullopt;
    // Without a usable URI there is no explicit match, which leaves link free to try the implicit
    // search.
    if (!uri) {
        return std::nullopt;
    }
    const ColumnRange range{start, end};
    return LinkMatch{*uri, at.row, range, true, {{at.row, range}}};
}

// MARK: - Implicit links

std::optional<LinkMatch> Terminal::implicitLinkMatch(Position at, Buffer& buffer) const {
    // The pattern runs over the text of the whole logical line, and its UTF-16 offsets are then
    // mapped back to cells. The first match that covers the target is the answer.
    const std::optional<ImplicitLineMap> map = buildImplicitLineMap(at, buffer);
    if (!map) {
        return std::nullopt;
    }
    const auto cellCount = static_cast<int>(map->cells.size());
    // Character index of the cell holding UTF-16 offset u, and the number of cells starting
    // before u.
    const auto cellAt = [&map](int32_t u) {
        // With cell offsets 0, 1 and 3, offset 2 lies inside the second cell: upper_bound stops at
        // index 2, and subtracting 1 gives cell 1. For the same offsets, cellsBefore(3) is 2.
        return static_cast<int>(
                   std::upper_bound(map->cellOffsets.begin(), map->cellOffsets.end(), u) -
                   map->cellOffsets.begin()) -
               1;
    };
    const auto cellsBefore = [&map](int32_t u) {
        return static_cast<int>(
            std::lower_bound(map->cellOffsets.begin(), map->cellOffsets.end(), u) -
            map->cellOffsets.begin());
    };
    // Finds the text offset just past the target cell. Later cells overwrite earlier ones, so the
    // last cell on the target row at or left of the target column decides.
    const int32_t targetEnd = [&] {
        int32_t end = 0;
        for (int i = 0; i < cellCount; ++i) {
            const ImplicitCellRef& cell = map->cells[static_cast<size_t>(i)];
            if (cell.row == map->targetRow && cell.col <= map->targetCol) {
                end = i + 1 < cellCount ? map->cellOffsets[static_cast<size_t>(i) + 1]
                                        : static_cast<int32_t>(map->text.size());
            }
        }
        return end;
    }();

    std::optional<LinkMatch> result;
    const bool completed =
        ImplicitLinkPattern::forEachMatch(map->text, [&](const ImplicitLinkPattern::Match& match) {
            // Matches start in order; none starting past the target can cover it.
            if (match.start >= targetEnd) {
                return false;
            }
            if (match.start >= match.end || followsDollar(map->text, match.start)) {
                return true;
            }
            // The match becomes the half-open cell range lo to hi. A match that begins or ends
            // inside a two-unit character still includes that character's cell.
            const int lo = std::max(cellAt(match.start), 0);
            const int hi = std::min(cellsBefore(match.end), cellCount);
            if (lo >= cellCount || lo >= hi) {
                return true;
            }
            result = linkMatchOverCells(*map, lo, hi, match.start, match.end);
            // The search goes on until a match covers the target; one that lies wholly to its left
            // yields no result.
            return !result.has_value();
        });
    // A search that reports it did not complete gives no link, even if a result was stored.
    return completed ? result : std::nullopt;
}

// The match over cells [lo, hi) when it covers the target: its span per row.
std::optional<LinkMatch> Terminal::linkMatchOverCells(const ImplicitLineMap& map, int lo, int hi,
                                                      int32_t start, int32_t end) {
    // The map is ordered by row, so rowRanges comes out from top to bottom.
    std::map<int, ColumnRange> spans;
    bool covers = false;
    for (int i = lo; i < hi; ++i) {
        const ImplicitCellRef& cell = map.cells[static_cast<size_t>(i)];
        auto [span, inserted] = spans.try_emplace(cell.row, ColumnRange{cell.col, cell.col});
        // A row's span starts empty at its first cell and is then widened. Cells at columns 4 and
        // 5 with widths 1 and 2 give the span 4 to 7, end exclusive.
        span->second.start = std::min(span->second.start, cell.col);
        span->second.end = std::max(span->second.end, cell.col + cell.width);
        // Testing against the cell's width lets a wide character be hit on either of its columns.
        if (cell.row == map.targetRow && cell.col <= map.targetCol &&
            map.targetCol < cell.col + cell.width) {
            covers = true;
        }
    }
    const auto target = spans.find(map.targetRow);
    if (!covers || target == spans.end() || target->second.start >= target->second.end) {
        return std::nullopt;
    }
    // The text is the complete match, even when it crosses rows, whereas the main range describes
    // the target row alone; rowRanges holds the rest.
    LinkMatch result{toUtf8(std::u16string_view(map.text).substr(static_cast<size_t>(start),
                                                                 static_cast<size_t>(end - start))),
                     map.targetRow,
                     target->second,
                     false,
                     {}};
    for (const auto& [row, span] : spans) {
        if (span.start < span.end) {
            result.rowRanges.push_back({row, span});
        }
    }
    return result;
}

std::optional<ImplicitLineMap> Terminal::buildImplicitLineMap(Position at, Buffer& buffer) const {
    CircularBufferLineList& lines = buffer.lines();
    if (at.row < 0 || at.row >= lines.count()) {
        return std::nullopt;
    }
    const BufferLine& targetLine = *lines[at.row];
    const int targetWidth = linkRowWidth(targetLine);
    if (targetWidth == 0) {
        return std::nullopt;
    }
    ImplicitLineMap map;
    map.targetRow = at.row;
    map.targetCol = std::clamp(at.col, 0, targetWidth - 1);
    // Second halves get no cell in the map, so the target moves to the first half, where a match
    // can cover it.
    if (isSecondHalfOfWide(targetLine, map.targetCol)) {
        --map.targetCol;
    }

    const int walk = rowWalkLimit(cols_);
    int start = at.row;
    // A wrapped row continues the one above it. The walk up therefore tests the row it stands on,
    // and the walk down tests the row after it.
    while (lines[start]->isWrapped && start > 0 && at.row - start < walk) {
        --start;
    }
    int end = at.row;
    while (end + 1 < lines.count() && lines[end + 1]->isWrapped && end - at.row < walk) {
        ++end;
    }
    // Only when the wrap flags join nothing are neighbouring rows compared by content, which can
    // catch a link that was broken by explicit line ends.
    if (start == at.row && end == at.row) {
        if (const std::optional<std::pair<int, int>> group =
                heuristicImplicitGroup(at.row, buffer)) {
            std::tie(start, end) = *group;
        }
    }

    bool hit = false;
    for (int row = start; row <= end; ++row) {
        const BufferLine& line = *lines[row];
        const int n = std::min(linkRowWidth(line), line.getTrimmedLength());
        int first = 0;
        if (isImplicitContinuationRow(row, start, buffer)) {
            // The indentation of a continuation row is left out so that both parts touch: "src/ma"
            // followed by "   in.cpp" reads as "src/main.cpp".
            while (first < n &&
                   (line[first].code == 0 || isWhitespace(linkCellText(line, first)))) {
                ++first;
            }
        }
        // A target in skipped indentation or trailing blanks has no cell in the map, so the lookup
        // ends without a link.
        if (row == at.row && map.targetCol >= first && map.targetCol < n) {
            hit = true;
        }
        for (int col = first; col < n; ++col) {
            if (isSecondHalfOfWide(line, col)) {
                continue;
            }
            // The offset is taken before the text is appended, so cellOffsets[i] is where cells[i]
            // begins. Both vectors must grow together, and in text order, for the binary searches
            // in implicitLinkMatch.
            map.cellOffsets.push_back(static_cast<int32_t>(map.text.size()));
            appendUtf16(map.text, linkCellText(line, col));
            // A width of 0 counts as 1, otherwise the cell would add no column to its span and
            // could not be hit.
            map.cells.push_back({row, col, std::max<int>(line[col].width, 1)});
        }
    }
    if (map.text.empty() || map.cells.empty() || !hit) {
        return std::nullopt;
    }
    return map;
}

bool Terminal::isImplicitContinuationRow(int row, int startRow, Buffer& buffer) const {
    // The first row of the group continues nothing, so its indentation stays in the text.
    if (row <= startRow) {
        return false;
    }
    return buffer.lines()[row]->isWrapped || canJoinImplicitRows(row - 1, row, buffer);
}

std::optional<std::pair<int, int>> Terminal::heuristicImplicitGroup(int row, Buffer& buffer) const {
    const int walk = rowWalkLimit(cols_);
    int top = row;
    // Each step tests one adjacent pair, so the group grows only through an unbroken chain of
    // joinable rows and ends at the first pair that fails.
    while (top > 0 && row - top < walk && canJoinImplicitRows(top - 1, top, buffer)) {
        --top;
    }
    int bottom = row;
    while (bottom + 1 < buffer.lines().count() && bottom - row < walk &&
           canJoinImplicitRows(bottom, bottom + 1, buffer)) {
        ++bottom;
    }
    // A row that joins neither neighbour is no group, and the caller keeps its single-row range.
    if (top == row && bottom == row) {
        return std::nullopt;
    }
    return std::pair{top, bottom};
}

bool Terminal::canJoinImplicitRows(int upper, int lower, Buffer& buffer) const {
    const std::optional<LinkRowEdgeInfo> above = linkRowEdgeInfo(upper, buffer);
    const std::optional<LinkRowEdgeInfo> below = linkRowEdgeInfo(lower, buffer);
    if (!above || !below) {
        return false;
    }
    // The upper row's text must end near the right edge. At 80 columns the margin is 16, so its
    // last character has to be in column 64 or later; below 10 columns the margin is 2.
    const int edgeMargin = cols_ < 10 ? 2 : cols_ / 5;
    if (above->lastCol < cols_ - edgeMargin || !allContinuationCharacters(above->lastChar) ||
        !allContinuationCharacters(below->firstChar)) {
        return false;
    }
    // The pattern search costs more than the edge tests, so it runs only after they pass.
    return seamContainsImplicitLink(upper, lower, above->lastCol, below->firstCol, buffer);
}

std::optional<LinkRowEdgeInfo> Terminal::linkRowEdgeInfo(int row, Buffer& buffer) const {
    if (row < 0 || row >= buffer.lines().count()) {
        return std::nullopt;
    }
    const BufferLine& line = *buffer.lines()[row];
    const int n = std::min(linkRowWidth(line), line.getTrimmedLength());
    std::optional<LinkRowEdgeInfo> edges;
    for (int col = 0; col < n; ++col) {
        // The second half of a wide character reads as its first half, so lastCol reaches the
        // character's full width instead of stopping one column short.
        std::u32string text = linkCellText(line, isSecondHalfOfWide(line, col) ? col - 1 : col);
        if (isWhitespace(text)) {
            continue;
        }
        // The first non-blank cell sets both edges, and later ones move only the last. A blank row
        // leaves the result empty, which canJoinImplicitRows treats as not joinable.
        if (!edges) {
            edges = LinkRowEdgeInfo{col, text, col, text};
        }
        edges->lastCol = col;
        edges->lastChar = std::move(text);
    }
    return edges;
}

bool Terminal::seamContainsImplicitLink(int upper, int lower, int upperLastCol, int lowerFirstCol,
                                        Buffer& buffer) const {
    CircularBufferLineList& lines = buffer.lines();
    // Without a working pattern no rows are joined by content.
    if (!ImplicitLinkPattern::available() || upper < 0 || lower < 0 || upper >= lines.count() ||
        lower >= lines.count()) {
        return false;
    }
    const BufferLine& above = *lines[upper];
    // The upper segment ends at the last non-blank cell, so trailing blanks cannot come between
    // the two parts.
    const int e = std::min(upperLastCol + 1, linkRowWidth(above));
    if (e < 1) {
        return false;
    }
    const std::u32string upperText =
        implicitLineSegmentText(above, std::max(e - seamSegmentLength, 0), e);
    const BufferLine& below = *lines[lower];
    const int limit = std::min(linkRowWidth(below), below.getTrimmedLength());
    if (upperText.empty() || lowerFirstCol >= limit) {
        return false;
    }
    const std::u32string lowerText = implicitLineSegmentText(
        below, lowerFirstCol, std::min(lowerFirstCol + seamSegmentLength, limit));
    if (lowerText.empty()) {
        return false;
    }
    std::u16string joined;
    appendUtf16(joined, upperText);
    // The seam is the offset where the lower row's text begins. With 20 units above it, a match
    // from 12 to 30 crosses, while one from 12 to 20 merely touches it and does not count.
    const auto seam = static_cast<int32_t>(joined.size());
    appendUtf16(joined, lowerText);
    bool found = false;
    const bool completed =
        ImplicitLinkPattern::forEachMatch(joined, [&](const ImplicitLinkPattern::Match& match) {
            // Matches arrive in order of their start, so none after this one can begin in the
            // upper row.
            if (match.start >= seam) {
                return false;
            }
            found = seam < match.end && !followsDollar(joined, match.start);
            return !found;
        });
    return completed && found;
}

std::u32string Terminal::implicitLineSegmentText(const BufferLine& line, int startCol,
                                                 int endCol) const {
    std::u32string text;
    for (int col = std::max(startCol, 0); col < std::min(endCol, line.dataSize()); ++col) {
        // Skipping second halves keeps a wide character from being followed by a false space in
        // the text.
        if (!isSecondHalfOfWide(line, col)) {
            text += linkCellText(line, col);
        }
    }
    return text;
}

} // namespace kestrix
