/*
 * Formats a position for debugging: column 3, row 7 gives "col=3 row=7".
 */
#include "Kestrix/buffer/Position.h"

namespace kestrix {

std::string Position::debugDescription() const {
    return "col=" + std::to_string(col) + " row=" + std::to_string(row);
}

} // namespace kestrix
