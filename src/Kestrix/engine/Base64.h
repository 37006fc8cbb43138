#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrix {

// Standard base64 (RFC 4648 alphabet, padded, no line breaks).
std::string base64Encode(std::span<const uint8_t> data);
// Strict decoding: any byte outside the alphabet, a line break included, or misplaced or missing
// padding fails. Empty text decodes to no bytes.
std::optional<std::vector<uint8_t>> base64Decode(std::span<const uint8_t> text);
// Lenient decoding, as image payloads arrive: bytes outside the alphabet (line breaks, blanks) are
// skipped, padding may be left off, and padding inside the text ends a quantum, so that pieces
// encoded one by one and joined decode whole. Nothing when what remains is not base64, or when
// it would decode to more than maxBytes, which is never exceeded in memory.
std::optional<std::vector<uint8_t>> base64DecodeLenient(std::span<const uint8_t> text,
                                                        size_t maxBytes);

} // namespace kestrix
