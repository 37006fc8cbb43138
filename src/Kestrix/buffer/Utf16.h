#pragma once

namespace kestrix {

// Writes the UTF-16 form of a scalar (the caller passes valid scalars) and returns the end.
// Inline: whole-buffer text extraction calls it once per cell.
inline char16_t* writeUtf16(char16_t* out, char32_t scalar) {
    if (scalar >= 0x10000) {
        *out++ = static_cast<char16_t>(0xD800 + ((scalar - 0x10000) >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + ((scalar - 0x10000) & 0x3FF));
    } else {
        *out++ = static_cast<char16_t>(scalar);
    }
    return out;
}

} // namespace kestrix
