/*
 * Encodes bytes as base64 and decodes it in a strict and a lenient way, both through one reverse
 * table. The strict decoder checks the length and padding up front, then reads digits in a single
 * loop. The lenient one hands its text to a walker that passes each decoded byte to a callback,
 * which lets the same walk either count bytes or store them.
 */
#include "Kestrix/engine/Base64.h"

#include <array>
#include <string_view>

namespace kestrix {

namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int8_t notInAlphabet = -1;

// Inverts the alphabet: 'A' maps to 0 and '/' to 63. '=' stays outside it, so callers must handle
// padding before looking a byte up.
constexpr std::array<int8_t, 256> decodingTable() {
    std::array<int8_t, 256> table{};
    table.fill(notInAlphabet);
    for (size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
    }
    return table;
}

constexpr std::array<int8_t, 256> sextets = decodingTable();

// Walks the text in quanta of four digits; "=" closes a quantum early. Runs of four plain digits,
// the common case, take the short way.
template <typename Emit> bool walkLenient(std::span<const uint8_t> text, Emit emit) {
    uint32_t group = 0;
    int digits = 0;
    // Ends a quantum early. A single digit holds 6 bits, less than a byte, and fails; no digits at
    // all is fine, which lets the second '=' of a pair pass.
    const auto close = [&]() {
        if (digits == 1) {
            return false;
        }
        if (digits >= 2) {
            // Two digits hold 12 bits, so the shift is 4; three hold 18, so it is 10 and a second
            // byte follows below.
            emit(static_cast<uint8_t>(group >> (digits * 6 - 8)));
        }
        if (digits == 3) {
            emit(static_cast<uint8_t>(group >> 2));
        }
        group = 0;
        digits = 0;
        return true;
    };
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        // The short way is open only on a quantum boundary, since pending digits must be completed
        // first.
        if (digits == 0 && i + 4 <= n) {
            const int32_t a = sextets[text[i]];
            const int32_t b = sextets[text[i + 1]];
            const int32_t c = sextets[text[i + 2]];
            const int32_t d = sextets[text[i + 3]];
            // A byte outside the alphabet is -1, whose sign bit survives the OR, so one test
            // covers all four.
            if ((a | b | c | d) >= 0) {
                const auto quantum = static_cast<uint32_t>(a << 18 | b << 12 | c << 6 | d);
                emit(static_cast<uint8_t>(quantum >> 16));
                emit(static_cast<uint8_t>(quantum >> 8));
                emit(static_cast<uint8_t>(quantum));
                i += 4;
                continue;
            }
        }
        const uint8_t byte = text[i++];
        if (byte == '=') {
            if (!close()) {
                return false;
            }
            continue;
        }
        const int8_t value = sextets[byte];
        if (value == notInAlphabet) {
            continue;
        }
        group = group << 6 | static_cast<uint32_t>(value);
        if (++digits == 4) {
            emit(static_cast<uint8_t>(group >> 16));
            emit(static_cast<uint8_t>(group >> 8));
            emit(static_cast<uint8_t>(group));
            group = 0;
            digits = 0;
        }
    }
    // The end of the text closes the last quantum just as '=' does, so padding may be absent.
    return close();
}

} // namespace

std::string base64Encode(std::span<const uint8_t> data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        const size_t n = std::min<size_t>(3, data.size() - i);
        uint32_t group = static_cast<uint32_t>(data[i]) << 16;
        if (n > 1) {
            group |= static_cast<uint32_t>(data[i + 1]) << 8;
        }
        if (n > 2) {
            group |= data[i + 2];
        }
        for (size_t k = 0; k < 4; ++k) {
            // n bytes fill n + 1 digits and '=' takes the rest: the single byte 0x4D gives digits
            // 19 and 16, hence "TQ==".
            out.push_back(k <= n ? alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=');
        }
    }
    return out;
}

std::optional<std::vector<uint8_t>> base64Decode(std::span<const uint8_t> text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    size_t padding = 0;
    // At most two '=' are counted as padding. Any other is looked up as a digit below and fails.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    const size_t digits = text.size() - padding;
    uint32_t group = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int8_t value = sextets[text[i]];
        if (value == notInAlphabet) {
            return std::nullopt;
        }
        group = (group << 6) | static_cast<uint32_t>(value);
        if (i % 4 == 3) {
            out.push_back(static_cast<uint8_t>(group >> 16));
            out.push_back(static_cast<uint8_t>(group >> 8));
            out.push_back(static_cast<uint8_t>(group));
            group = 0;
        }
    }
    // A final group of two or three digits carries one or two bytes.
    if (padding == 2) {
        // The leftover bits below the last whole byte are dropped: 4 of 12 here, 2 of 18 in the
        // other case.
        out.push_back(static_cast<uint8_t>(group >> 4));
    } else if (padding == 1) {
        out.push_back(static_cast<uint8_t>(group >> 10));
        out.push_back(static_cast<uint8_t>(group >> 2));
    }
    return out;
}

std::optional<std::vector<uint8_t>> base64DecodeLenient(std::span<const uint8_t> text,
                                                        size_t maxBytes) {
    // One pass into room for the most the text can hold; a text that could pass the limit is
    // measured first.
    size_t room = text.size() / 4 * 3 + 2;
    // The estimate also counts skipped bytes, so exceeding the limit is not yet a failure. Four
    // digits and a line feed give room 5; with a limit of 3, the counting walk finds 3 bytes and
    // decoding goes on.
    if (room > maxBytes) {
        room = 0;
        if (!walkLenient(text, [&room](uint8_t) { ++room; }) || room > maxBytes) {
            return std::nullopt;
        }
    }
    std::vector<uint8_t> out(room);
    uint8_t* next = out.data();
    // Writes go through a bare pointer without a bounds check, so room must never be less than the
    // number of bytes the walk emits.
    if (!walkLenient(text, [&next](uint8_t byte) { *next++ = byte; })) {
        return std::nullopt;
    }
    out.resize(static_cast<size_t>(next - out.data()));
    return out;
}

} // namespace kestrix
