#pragma once

#include "Kestrix/engine/SearchEngine.h"
#include "Kestrix/engine/SearchLineCache.h"
#include "Kestrix/engine/SearchOptions.h"
#include "Kestrix/engine/SearchResult.h"
#include "Kestrix/engine/SearchSelection.h"
#include "Kestrix/engine/SearchState.h"

#include <optional>
#include <string>

namespace kestrix {

class Terminal;

// A view's find commands: steps through the hits of a term in the active buffer, scrollback
// included, remembering the last hit. Confined to the terminal's thread.
class SearchService {
public:
    explicit SearchService(Terminal& terminal, SearchLineCache::Clock clock = {});

    // An empty term forgets the search and finds nothing.
    std::optional<SearchResult> findNext(const std::string& term,
                                         const std::optional<SearchOptions>& options = {});
    std::optional<SearchResult> findPrevious(const std::string& term,
                                             const std::optional<SearchOptions>& options = {});
    // New output or a size change: drop the row texts and the last hit, keep term and options.
    void invalidate();
    // Also forget term and options.
    void reset();

    SearchState state;
    SearchLineCache lineCache;
    SearchEngine engine;
    // The view writes the user's selection here before each command.
    std::optional<SearchSelection> lastSelection;
    std::optional<SearchResult> lastResult;

private:
    std::optional<SearchResult> remember(const std::string& term,
                                         const std::optional<SearchOptions>& options,
                                         std::optional<SearchResult> result);

    Terminal& terminal_;
};

} // namespace kestrix
