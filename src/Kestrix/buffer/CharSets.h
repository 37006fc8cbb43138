#pragma once

#include "Kestrix/buffer/CharSetMapping.h"

#include <cstdint>
#include <map>

namespace kestrix {

// The 94-character sets a host can designate, keyed by the designation's final byte.
struct CharSets {
    // Built on first use and shared by every terminal.
    static const std::map<std::uint8_t, CharSetMapping>& all();
    // The set for a final byte, or nullptr when the byte designates no set.
    static const CharSetMapping* find(std::uint8_t finalByte);
};

} // namespace kestrix
