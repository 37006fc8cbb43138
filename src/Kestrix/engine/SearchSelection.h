#pragma once

#include "Kestrix/buffer/Position.h"

namespace kestrix {

// Where a hit lies; the end is exclusive.
struct SearchSelection {
    Position start;
    Position end;

    friend constexpr bool operator==(const SearchSelection&, const SearchSelection&) = default;
};

} // namespace kestrix
