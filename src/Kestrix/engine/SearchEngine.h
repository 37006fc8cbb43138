#pragma once

#include "Kestrix/buffer/Position.h"
#include "Kestrix/engine/SearchLineCache.h"
#include "Kestrix/engine/SearchOptions.h"
#include "Kestrix/engine/SearchResult.h"
#include "Kestrix/engine/SearchSelection.h"

#include <unicode/uversion.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

U_NAMESPACE_BEGIN
class RegexMatcher;
U_NAMESPACE_END

namespace kestrix {

class Terminal;

// Scans the logical lines of the active buffer for a term: substring or regular expression,
// case-sensitive or folded, optionally whole words; steps forward or backward from the previous
// hit and continues at the other end of the buffer.
class SearchEngine {
public:
    // The characters that end a word; everything else, underscore included, is a word character.
    static constexpr std::u16string_view nonWordCharacters = u" ~!@#$%^&*()+`-=[]{}|\\;:\"',./<>?";
    static_assert(nonWordCharacters.size() == 32);

    SearchEngine(Terminal& terminal, SearchLineCache& lineCache);
    ~SearchEngine();
    SearchEngine(const SearchEngine&) = delete;
    SearchEngine& operator=(const SearchEngine&) = delete;

    std::optional<SearchResult>
    findNextWithSelection(const std::string& term,
                          const std::optional<SearchOptions>& searchOptions,
                          const std::optional<std::string>& cachedSearchTerm,
                          const std::optional<SearchSelection>& previousSelection);
    std::optional<SearchResult>
    findPreviousWithSelection(const std::string& term,
                              const std::optional<SearchOptions>& searchOptions,
                              const std::optional<std::string>& cachedSearchTerm,
                              const std::optional<SearchSelection>& previousSelection);
    // Searches the logical line holding the position's row. A wrapped row moves the position to
    // the line's first row (forward) or widens its column and gives nothing (backward).
    std::optional<SearchResult> findInLine(const std::string& term, Position& searchPosition,
                                           const std::optional<SearchOptions>& searchOptions,
                                           bool isReverseSearch);
    // Whether the UTF-16 range [start, end) of the line stands between non-word characters or
    // the line's ends.
    static bool isWholeWord(int start, std::u16string_view line, int end);
    // The string offset of a column, walking into wrapped continuation rows.
    int bufferColsToStringOffset(int startRow, int cols) const;
    // The columns taken by the first `offset` characters of a row's text.
    int stringLengthToBufferSize(int row, int offset) const;

private:
    struct Match {
        int start = 0;
        int end = 0;
    };
    // The term compiled for the options; false for an invalid regular expression.
    bool prepare(const std::string& term, const std::optional<SearchOptions>& options);
    std::optional<Match> firstMatch(const SearchLineCache::Entry& line, int from);
    std::optional<Match> lastMatch(const SearchLineCache::Entry& line, int before);
    std::optional<Match> matchAfterFind(bool found);
    void resetMatcher(std::u16string_view text);
    const SearchLineCache::Entry& lineEntry(int row, SearchLineCache::Entry& scratch);
    SearchResult resultOf(const SearchLineCache::Entry& line, int row, Match match) const;
    int columnCount() const;

    Terminal& terminal_;
    SearchLineCache& lineCache_;

    std::optional<std::string> preparedTerm_;
    SearchOptions preparedOptions_;
    bool preparedValid_ = false;
    std::u16string term16_;
    // Folded and regular-expression searches go through ICU; plain case-sensitive ones do not.
    std::unique_ptr<icu::RegexMatcher> matcher_;
};

} // namespace kestrix
