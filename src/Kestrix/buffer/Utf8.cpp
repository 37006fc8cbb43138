/*
 * Encodes scalars as UTF-8 and checks bytes for well-formedness. The encoder picks the sequence
 * length from the scalar's size, while the check reads it from the lead-byte table of UnicodeUtil.
 */
#include "Kestrix/buffer/Utf8.h"

#include "Kestrix/buffer/UnicodeUtil.h"

namespace kestrix {

void appendUtf8(std::string& out, char32_t scalar) {
    const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (scalar < 0x80) {
        byte(scalar);
    } else if (scalar < 0x800) {
        byte(0xC0 | (scalar >> 6));
        byte(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
        byte(0xE0 | (scalar >> 12));
        byte(0x80 | ((scalar >> 6) & 0x3F));
        byte(0x80 | (scalar & 0x3F));
    } else {
        byte(0xF0 | (scalar >> 18));
        byte(0x80 | ((scalar >> 12) & 0x3F));
        byte(0x80 | ((scalar >> 6) & 0x3F));
        byte(0x80 | (scalar & 0x3F));
    }
}

std::string toUtf8(std::u32string_view text) {
    std::string out;
    // One byte per scalar is the minimum; text beyond ASCII grows the string further.
    out.reserve(text.size());
    for (const char32_t scalar : text) {
        appendUtf8(out, scalar);
    }
    return out;
}

bool isValidUtf8(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = UnicodeUtil::first[bytes[i]];
        if (lead == UnicodeUtil::asciiByte) {
            ++i;
            continue;
        }
        const std::size_t length = lead & 0x0F;
        // The length is checked before any later byte is read, so a sequence cut off at the end
        // fails here.
        if (lead == UnicodeUtil::invalidByte || i + length > bytes.size()) {
            return false;
        }
        const UnicodeUtil::AcceptRange accept = UnicodeUtil::acceptRanges[lead >> 4];
        // The lead byte narrows the range of the second byte only; later ones need just the
        // continuation bits 10.
        if (bytes[i + 1] < accept.lo || bytes[i + 1] > accept.hi) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

} // namespace kestrix
