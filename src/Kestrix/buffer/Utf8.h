#pragma once

#include <string>
#include <string_view>

namespace kestrix {

// Appends the UTF-8 form of a scalar (the caller passes valid scalars).
void appendUtf8(std::string& out, char32_t scalar);
std::string toUtf8(std::u32string_view text);
// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or cut sequences.
bool isValidUtf8(std::string_view text);

} // namespace kestrix
