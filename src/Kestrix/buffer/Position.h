#pragma once

namespace kestrix {

// A cell coordinate: column, then row.
struct Position {
    int col = 0;
    int row = 0;

    friend constexpr bool operator==(const Position&, const Position&) = default;
};

} // namespace kestrix
