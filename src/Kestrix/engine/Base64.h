#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kestrix {

// Standard base64 (RFC 4648) as hosts send it inside escape sequences.
class Base64 {
public:
    // Bytes outside the alphabet (line breaks, blanks) are skipped; padding may be left off, and
    // padding inside the text ends a quantum, so padded pieces joined together decode whole.
    // Nothing when what remains is not base64, or when it would decode to more than maxBytes.
    static std::optional<std::vector<std::uint8_t>> decode(std::span<const std::uint8_t> text,
                                                           std::size_t maxBytes);
};

} // namespace kestrix
