#pragma once

#include "Kestrix/buffer/Position.h"

#include <cstdint>

namespace kestrix {

// Where to look for a link: a buffer position (row = line index) or a visible-screen position.
struct LinkLookupLocation {
    enum class Kind : uint8_t { buffer, screen };

    Kind kind = Kind::buffer;
    Position position;

    static LinkLookupLocation buffer(Position position) { return {Kind::buffer, position}; }
    static LinkLookupLocation screen(Position position) { return {Kind::screen, position}; }
};

} // namespace kestrix
