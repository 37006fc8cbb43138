#include "Kestrix/engine/Base64.h"

#include <array>

namespace kestrix {

namespace {

constexpr std::uint8_t notInAlphabet = 0xFF;
constexpr std::uint8_t padding = 0xFE;

constexpr std::array<std::uint8_t, 256> makeValues() {
    std::array<std::uint8_t, 256> values{};
    values.fill(notInAlphabet);
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::uint8_t i = 0; i < 64; ++i) {
        values[static_cast<std::uint8_t>(alphabet[i])] = i;
    }
    values['='] = padding;
    return values;
}

constexpr std::array<std::uint8_t, 256> values = makeValues();

// Walks the text in quanta of four digits; "=" closes a quantum early. Pieces encoded one by one
// and joined (as chunked transfers send them) therefore decode as a whole. Runs of four plain
// digits, the common case, take the short way.
template <typename Emit> bool walk(std::span<const std::uint8_t> text, Emit emit) {
    std::uint32_t group = 0;
    int digits = 0;
    const auto close = [&]() {
        if (digits == 1) {
            return false;
        }
        if (digits >= 2) {
            emit(static_cast<std::uint8_t>(group >> (digits * 6 - 8)));
        }
        if (digits == 3) {
            emit(static_cast<std::uint8_t>(group >> 2));
        }
        group = 0;
        digits = 0;
        return true;
    };
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        if (digits == 0 && i + 4 <= n) {
            const std::uint32_t a = values[text[i]];
            const std::uint32_t b = values[text[i + 1]];
            const std::uint32_t c = values[text[i + 2]];
            const std::uint32_t d = values[text[i + 3]];
            if ((a | b | c | d) < 64) {
                const std::uint32_t quantum = a << 18 | b << 12 | c << 6 | d;
                emit(static_cast<std::uint8_t>(quantum >> 16));
                emit(static_cast<std::uint8_t>(quantum >> 8));
                emit(static_cast<std::uint8_t>(quantum));
                i += 4;
                continue;
            }
        }
        const std::uint8_t v = values[text[i++]];
        if (v == notInAlphabet) {
            continue;
        }
        if (v == padding) {
            if (!close()) {
                return false;
            }
            continue;
        }
        group = group << 6 | v;
        if (++digits == 4) {
            emit(static_cast<std::uint8_t>(group >> 16));
            emit(static_cast<std::uint8_t>(group >> 8));
            emit(static_cast<std::uint8_t>(group));
            group = 0;
            digits = 0;
        }
    }
    return close();
}

} // namespace

std::optional<std::vector<std::uint8_t>> Base64::decode(std::span<const std::uint8_t> text,
                                                        std::size_t maxBytes) {
    // One pass into room for the most the text can hold; a text that could pass the limit is
    // measured first, so that no more than the limit is ever allotted.
    std::size_t room = text.size() / 4 * 3 + 2;
    if (room > maxBytes) {
        room = 0;
        if (!walk(text, [&room](std::uint8_t) { ++room; }) || room > maxBytes) {
            return std::nullopt;
        }
    }
    std::vector<std::uint8_t> out(room);
    std::uint8_t* next = out.data();
    if (!walk(text, [&next](std::uint8_t byte) { *next++ = byte; })) {
        return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
    return out;
}

} // namespace kestrix
