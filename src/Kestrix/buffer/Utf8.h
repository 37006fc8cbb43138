#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestrix {

// Appends the UTF-8 form of a scalar (the caller passes valid scalars).
void appendUtf8(std::string& out, char32_t scalar);
std::string toUtf8(std::u32string_view text);
// Whether the bytes are well-formed UTF-8 (no overlongs, surrogates or scalars past U+10FFFF).
bool isValidUtf8(std::span<const std::uint8_t> bytes);

} // namespace kestrix
