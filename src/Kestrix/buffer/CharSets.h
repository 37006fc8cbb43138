#pragma once

#include "Kestrix/buffer/CharSetMapping.h"

#include <cstdint>
#include <map>

namespace kestrix {

// The character sets a host can designate, keyed by the designation's final byte.
struct CharSets {
    // Built on first use and shared by every terminal.
    static const std::map<std::uint8_t, CharSetMapping>& all();
    // The set for a final byte, or nullptr when the byte designates no set.
    static const CharSetMapping* find(std::uint8_t finalByte);
    // The same for the 96-character designations: only "A", the upper half of ISO Latin-1. Space
    // and DEL keep their meaning, so the set maps the 94 bytes between them.
    static const CharSetMapping* find96(std::uint8_t finalByte);
};

} // namespace kestrix
