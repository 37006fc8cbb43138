/*
 * Runs the find commands and remembers what the next one needs. Each find passes the previous term
 * and selection to the engine, then hands the outcome to remember, which replaces them. That order
 * matters, because the engine has to see the old values.
 */
#include "Kestrix/engine/SearchService.h"

#include "Kestrix/engine/Terminal.h"

#include <algorithm>

namespace kestrix {

// The engine is given lineCache, which therefore has to stay declared before it.
SearchService::SearchService(Terminal& terminal, SearchLineCache::Clock clock)
    : lineCache(terminal, std::move(clock)), engine(terminal, lineCache), terminal_(terminal) {}

std::optional<SearchResult> SearchService::findNext(const std::string& term,
                                                    const std::optional<SearchOptions>& options) {
    return remember(
        term, options,
        engine.findNextWithSelection(term, options, state.cachedSearchTerm, lastSelection));
}

std::optional<SearchResult>
SearchService::findPrevious(const std::string& term, const std::optional<SearchOptions>& options) {
    return remember(
        term, options,
        engine.findPreviousWithSelection(term, options, state.cachedSearchTerm, lastSelection));
}

std::optional<SearchResult> SearchService::remember(const std::string& term,
                                                    const std::optional<SearchOptions>& options,
                                                    std::optional<SearchResult> result) {
    if (term.empty()) {
        reset();
        return std::nullopt;
    }
    state.lastSearchOptions = options;
    state.cachedSearchTerm = term;
    // A miss clears the last hit but keeps the term.
    lastResult = result;
    lastSelection.reset();
    if (result) {
        // The cell after the hit, counting across row ends.
        const int width = std::max(terminal_.buffer().cols(), 1);
        // With 80 columns, a hit of 5 cells at column 78 of row 2 gives 160 + 78 + 5 = 243, so the
        // end is column 3 of row 3.
        const int after = result->row * width + result->col + result->size;
        const Position start{result->col, result->row};
        lastSelection = SearchSelection{
            start, result->size == 0 ? start : Position{after % width, after / width}};
    }
    return result;
}

void SearchService::invalidate() {
    lineCache.invalidate();
    lastResult.reset();
    lastSelection.reset();
}

void SearchService::reset() {
    invalidate();
    state = {};
}

} // namespace kestrix
