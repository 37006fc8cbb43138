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

} // namespace kestrix
