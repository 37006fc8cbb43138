/*
 * Finds a term in the terminal's buffer, treating a row and its wrapped continuations as one line.
 * The two selection-based searches choose the order of rows, and findInLine handles one line: it
 * prepares the term, fetches the text, looks for a match and converts it to a row and column.
 * Positions pass through three units on the way: buffer columns, characters and UTF-16 units. The
 * prepared term and matcher persist between calls, so prepare must succeed before the matching
 * functions or resultOf run.
 */
#include "Kestrix/engine/SearchEngine.h"

#include "Kestrix/engine/Terminal.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>

namespace kestrix {

namespace {

bool isNonWord(char16_t unit) {
    return SearchEngine::nonWordCharacters.find(unit) != std::u16string_view::npos;
}

} // namespace

SearchEngine::SearchEngine(Terminal& terminal, SearchLineCache& lineCache)
    : terminal_(terminal), lineCache_(lineCache) {}

// The header only forward-declares RegexMatcher, so the destructor has to be defined here, where
// unique_ptr can see the complete type.
SearchEngine::~SearchEngine() = default;

int SearchEngine::columnCount() const {
    return terminal_.buffer().cols();
}

std::optional<SearchResult>
SearchEngine::findNextWithSelection(const std::string& term,
                                    const std::optional<SearchOptions>& searchOptions,
                                    const std::optional<std::string>& cachedSearchTerm,
                                    const std::optional<SearchSelection>& previousSelection) {
    if (term.empty()) {
        return std::nullopt;
    }
    lineCache_.initLinesCache();
    Position start;
    if (previousSelection) {
        // The same term continues after the previous hit. A changed term restarts at the hit's
        // beginning, so typing another letter can extend the current hit instead of jumping past
        // it.
        start = cachedSearchTerm == term ? previousSelection->end : previousSelection->start;
    }
    // The position is taken by value because findInLine rewrites it on wrapped rows, while the
    // loops below still need the original start.
    const auto search = [&](Position position) {
        return findInLine(term, position, searchOptions, false);
    };
    if (auto hit = search(start)) {
        return hit;
    }
    const int count = terminal_.buffer().lines().count();
    // A continuation row is not skipped: findInLine steps back to the line's first row with a
    // widened column, and so searches from where that row begins.
    for (int row = start.row + 1; row < count; ++row) {
        if (auto hit = search({0, row})) {
            return hit;
        }
    }
    // The scan continues from the top and stops short of the start row, which is handled last.
    for (int row = 0; row < std::min(start.row, count); ++row) {
        if (auto hit = search({0, row})) {
            return hit;
        }
    }
    // Hits on the start row before the start column.
    if (previousSelection) {
        // Starting from column 0 can return the previous hit itself, which is how a term with a
        // single hit is found again. Without a selection the search began at the buffer's first
        // cell, so nothing is left to try.
        return search({0, previousSelection->start.row});
    }
    return std::nullopt;
}

std::optional<SearchResult>
SearchEngine::findPreviousWithSelection(const std::string& term,
                                        const std::optional<SearchOptions>& searchOptions,
                                        const std::optional<std::string>& cachedSearchTerm,
                                        const std::optional<SearchSelection>& previousSelection) {
    if (term.empty()) {
        return std::nullopt;
    }
    lineCache_.initLinesCache();
    const int cols = columnCount();
    const int count = terminal_.buffer().lines().count();
    // The column lies one past the last cell because a backward search takes matches that end at
    // or before the position.
    Position start{cols, count - 1};
    if (previousSelection) {
        start = previousSelection->start;
        if (cachedSearchTerm != term) {
            // A changed term keeps the current place when it still matches there.
            Position here = start;
            if (auto hit = findInLine(term, here, searchOptions, false)) {
                return hit;
            }
            // The old hit's end becomes the limit, so a match of the changed term overlapping the
            // old hit can still be found.
            start = previousSelection->end;
        }
    }
    // This position is shared by the following backward steps, since findInLine widens its column
    // on a wrapped row and the next row up needs that width.
    Position position = start;
    if (auto hit = findInLine(term, position, searchOptions, true)) {
        return hit;
    }
    const auto searchRow = [&](int row) {
        // With 80 columns, a start at column 10 of wrapped row 5 becomes column 90, and row 4 is
        // then searched up to 90: its own 80 cells and 10 of the continuation. Resetting to 80
        // would lose those 10. A column wider than the line does no harm, as the offset is capped
        // by the line's character count.
        position = {std::max(cols, position.col), row};
        return findInLine(term, position, searchOptions, true);
    };
    for (int row = start.row - 1; row >= 0; --row) {
        if (auto hit = searchRow(row)) {
            return hit;
        }
    }
    // After reaching the top, the scan goes on from the last row upward, down to and including the
    // start row's number.
    for (int row = count - 1; row >= start.row; --row) {
        if (auto hit = searchRow(row)) {
            return hit;
        }
    }
    return std::nullopt;
}

std::optional<SearchResult>
SearchEngine::findInLine(const std::string& term, Position& searchPosition,
                         const std::optional<SearchOptions>& searchOptions, bool isReverseSearch) {
    CircularBufferLineList& lines = terminal_.buffer().lines();
    // A wrapped row continues the one above it. Going forward with 80 columns, column 10 of
    // wrapped row 6 becomes column 90 of row 5, repeated until the line's first row is reached.
    while (searchPosition.row >= 0 && searchPosition.row < lines.count() &&
           lines[searchPosition.row]->isWrapped) {
        if (isReverseSearch) {
            searchPosition.col += columnCount();
            return std::nullopt;
        }
        searchPosition = {searchPosition.col + columnCount(), searchPosition.row - 1};
    }
    const int row = searchPosition.row;
    // The row can be -1 here when row 0 is itself marked as wrapped. The prepare call also sets
    // the options, term and matcher used below.
    if (row < 0 || row >= lines.count() || !prepare(term, searchOptions)) {
        return std::nullopt;
    }
    // The scratch entry is declared in this scope because lineEntry may return a reference to it.
    SearchLineCache::Entry scratch;
    const SearchLineCache::Entry& line = lineEntry(row, scratch);
    // The column is first turned into a character count, which leaves out the second halves of
    // wide characters, and then into the UTF-16 unit that the matching works in.
    const int offset = line.unitOf(
        std::min(bufferColsToStringOffset(row, searchPosition.col), line.characterCount()));
    std::optional<Match> match;
    if (!isReverseSearch) {
        match = firstMatch(line, offset);
    } else if (preparedOptions_.regex || offset >= static_cast<int>(term16_.size())) {
        match = lastMatch(line, offset);
    }
    if (!match ||
        (preparedOptions_.wholeWord && !isWholeWord(match->start, line.lineAsString, match->end))) {
        return std::nullopt;
    }
    return resultOf(line, row, *match);
}

const SearchLineCache::Entry& SearchEngine::lineEntry(int row, SearchLineCache::Entry& scratch) {
    if (const SearchLineCache::Entry* cached = lineCache_.line(row)) {
        return *cached;
    }
    scratch = lineCache_.translateBufferLineToStringWithWrap(row, true);
    lineCache_.setLineInCache(row, scratch);
    return scratch;
}

bool SearchEngine::prepare(const std::string& term, const std::optional<SearchOptions>& options) {
    const SearchOptions wanted = options.value_or(SearchOptions{});
    // Searches call this for row after row, so the term is compiled once and reused. The validity
    // is remembered too, so an invalid expression is not compiled again for each row.
    if (preparedTerm_ == term && preparedOptions_ == wanted) {
        return preparedValid_;
    }
    preparedTerm_ = term;
    preparedOptions_ = wanted;
    const icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(term);
    term16_.assign(pattern.getBuffer(), pattern.getBuffer() + pattern.length());
    // A null matcher tells firstMatch and lastMatch to use plain string search, so one left from
    // an earlier term must go.
    matcher_.reset();
    preparedValid_ = true;
    if (wanted.caseSensitive && !wanted.regex) {
        return true;
    }
    // The literal flag makes ICU read metacharacters as text: a folded search for "a.b" finds
    // "A.B" but not "axb".
    uint32_t flags = wanted.regex ? 0 : UREGEX_LITERAL;
    if (!wanted.caseSensitive) {
        flags |= UREGEX_CASE_INSENSITIVE;
    }
    UErrorCode status = U_ZERO_ERROR;
    matcher_ = std::make_unique<icu::RegexMatcher>(pattern, flags, status);
    preparedValid_ = U_SUCCESS(status);
    if (!preparedValid_) {
        matcher_.reset();
    }
    return preparedValid_;
}

std::optional<SearchEngine::Match> SearchEngine::firstMatch(const SearchLineCache::Entry& line,
                                                            int from) {
    const std::u16string_view text = line.lineAsString;
    if (!matcher_) {
        // Searching "foo bar" for "bar" from 0 gives start 4 and end 7; the end is exclusive.
        const size_t at = text.find(term16_, static_cast<size_t>(from));
        if (at == std::u16string_view::npos) {
            return std::nullopt;
        }
        return Match{static_cast<int>(at), static_cast<int>(at + term16_.size())};
    }
    resetMatcher(text);
    UErrorCode status = U_ZERO_ERROR;
    // Over UTF-16 text ICU's native index counts units, so the offset needs no conversion.
    const bool found = matcher_->find(from, status) && U_SUCCESS(status);
    return matchAfterFind(found);
}

// The last match lying wholly before the unit `before`.
std::optional<SearchEngine::Match> SearchEngine::lastMatch(const SearchLineCache::Entry& line,
                                                           int before) {
    // Cutting the text at the limit keeps a match from crossing it: "abcabc" cut at 5 leaves
    // "abcab", whose last "abc" is the one at 0.
    const std::u16string_view text = std::u16string_view(line.lineAsString).substr(0, before);
    if (!matcher_) {
        const size_t at = text.rfind(term16_);
        if (at == std::u16string_view::npos) {
            return std::nullopt;
        }
        return Match{static_cast<int>(at), static_cast<int>(at + term16_.size())};
    }
    resetMatcher(text);
    UErrorCode status = U_ZERO_ERROR;
    std::optional<Match> last;
    // The matcher only steps forward, so each find overwrites the previous match until none is
    // left.
    while (matcher_->find(status) && U_SUCCESS(status)) {
        last = Match{matcher_->start(status), matcher_->end(status)};
    }
    return last && last->end > last->start ? last : std::nullopt;
}

// The matcher reads the text in place; it must stay alive until the next reset.
void SearchEngine::resetMatcher(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    UText input = UTEXT_INITIALIZER;
    utext_openUChars(&input, text.data(), static_cast<int64_t>(text.size()), &status);
    // The matcher keeps a shallow clone of this UText, so the local one can be closed at once
    // while the characters themselves must remain.
    matcher_->reset(&input);
    utext_close(&input);
}

// The matcher's current match; empty matches count as none.
std::optional<SearchEngine::Match> SearchEngine::matchAfterFind(bool found) {
    if (!found) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    const Match match{matcher_->start(status), matcher_->end(status)};
    if (U_FAILURE(status) || match.end == match.start) {
        return std::nullopt;
    }
    return match;
}

bool SearchEngine::isWholeWord(int start, std::u16string_view line, int end) {
    // Testing for the line's start first keeps the index from going below 0. In "foo-bar" the word
    // "bar" stands alone, but in "foo_bar" it does not.
    const bool startsWord = start == 0 || isNonWord(line[static_cast<size_t>(start - 1)]);
    const bool endsWord =
        end >= static_cast<int>(line.size()) || isNonWord(line[static_cast<size_t>(end)]);
    return startsWord && endsWord;
}

SearchResult SearchEngine::resultOf(const SearchLineCache::Entry& line, int row,
                                    Match match) const {
    const int s = line.characterOf(match.start);
    const int e = line.characterOf(match.end);
    const std::vector<int>& offsets = line.lineOffsets;
    const auto rowHolding = [&](int offset) {
        // The row is the last one whose offset is not above the character. With offsets 0 and 80,
        // character 79 is on row 0, and characters 80 and 85 are on row 1.
        return static_cast<int>(std::upper_bound(offsets.begin(), offsets.end(), offset) -
                                offsets.begin()) -
               1;
    };
    const int i = rowHolding(s);
    const int j = rowHolding(e);
    const int col = stringLengthToBufferSize(row + i, s - offsets[static_cast<size_t>(i)]);
    const int endCol = stringLengthToBufferSize(row + j, e - offsets[static_cast<size_t>(j)]);
    // A literal search reports the term as it was given, even when folding matched other letter
    // case; a regular expression reports the text it matched.
    std::string term = *preparedTerm_;
    if (preparedOptions_.regex) {
        term.clear();
        icu::UnicodeString(false, line.lineAsString.data() + match.start, match.end - match.start)
            .toUTF8String(term);
    }
    // The length is counted in cells across rows. With 80 columns, a match from column 78 to
    // column 3 of the next row gives 3 - 78 + 80 = 5.
    return {std::move(term), col, row + i, endCol - col + columnCount() * (j - i)};
}

int SearchEngine::bufferColsToStringOffset(int startRow, int cols) const {
    CircularBufferLineList& lines = terminal_.buffer().lines();
    const int columns = columnCount();
    int offset = 0;
    int remaining = cols;
    for (int row = startRow; row >= 0 && row < lines.count(); ++row) {
        const BufferLine& line = *lines[row];
        const int walk = std::min(columns, remaining);
        for (int col = 0; col < walk; ++col) {
            // The second cell of a wide character has width 0 and is not counted, so a wide
            // character followed by "a" fills three columns but gives offset 2.
            if (line[col].width >= 1) {
                ++offset;
            }
        }
        remaining -= columns;
        // The walk ends when the columns are used up or the next row starts a new line.
        if (remaining <= 0 || row + 1 >= lines.count() || !lines[row + 1]->isWrapped) {
            break;
        }
    }
    return offset;
}

int SearchEngine::stringLengthToBufferSize(int row, int offset) const {
    CircularBufferLineList& lines = terminal_.buffer().lines();
    if (row < 0 || row >= lines.count() || offset == 0) {
        return 0;
    }
    const BufferLine& line = *lines[row];
    int characters = 0;
    int wide = 0;
    for (int col = 0; col < line.dataSize() && characters < offset; ++col) {
        // The empty cell behind a wide character belongs to it; counting it as a character would
        // end the walk too early.
        if (col > 0 && line[col].code == 0 && line[col - 1].width == 2) {
            continue;
        }
        wide += line[col].width == 2 ? 1 : 0;
        ++characters;
    }
    // Each wide character adds one extra column: two characters, the first of them wide, take 2 +
    // 1 = 3.
    return offset + wide;
}

} // namespace kestrix
