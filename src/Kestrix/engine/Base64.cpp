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
// and joined (as chunked transfers send them) therefore decode as a whole.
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
    for (const std::uint8_t b : text) {
        const std::uint8_t v = values[b];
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
    std::size_t size = 0;
    if (!walk(text, [&size](std::uint8_t) { ++size; }) || size > maxBytes) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(size);
    std::uint8_t* next = out.data();
    walk(text, [&next](std::uint8_t byte) { *next++ = byte; });
    return out;
}

} // namespace kestrix
