#pragma once

#include "Kestrix/engine/SearchOptions.h"

#include <optional>
#include <string>

namespace kestrix {

// The term and options of the previous search: repeating a term steps to the next hit, while a
// changed term re-checks the current place.
struct SearchState {
    std::optional<std::string> cachedSearchTerm;
    std::optional<SearchOptions> lastSearchOptions;
};

} // namespace kestrix
