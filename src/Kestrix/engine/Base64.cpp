#include "Kestrix/engine/Base64.h"

#include <array>

namespace kestrix {

namespace {

constexpr std::uint8_t notInAlphabet = 0xFF;
constexpr std::uint8_t padding = 0xFE;

constexpr std::array<std::uint8_t, 256> makeValues() {
    std::array<std::uint8_t, 256> values{};
    values.fill(notInAlphabet);
    constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::uint8_t i = 0; i < 64; ++i) {
        values[static_cast<std::uint8_t>(alphabet[i])] = i;
    }
    values['='] = padding;
    return values;
}

constexpr std::array<std::uint8_t, 256> values = makeValues();

} // namespace

std::optional<std::vector<std::uint8_t>> Base64::decode(std::span<const std::uint8_t> text,
                                                        std::size_t maxBytes) {
    std::size_t digits = 0;
    std::size_t pads = 0;
    for (const std::uint8_t b : text) {
        const std::uint8_t v = values[b];
        if (v == padding) {
            ++pads;
        } else if (v != notInAlphabet) {
            if (pads > 0) {
                return std::nullopt;
            }
            ++digits;
        }
    }
    const std::size_t tail = digits % 4;
    if (tail == 1 || pads > 2 || (pads > 0 && (digits + pads) % 4 != 0)) {
        return std::nullopt;
    }
    const std::size_t size = digits / 4 * 3 + (tail == 0 ? 0 : tail - 1);
    if (size > maxBytes) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(size);
    std::uint32_t group = 0;
    int bits = 0;
    for (const std::uint8_t b : text) {
        const std::uint8_t v = values[b];
        if (v >= 64) {
            continue;
        }
        group = (group << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(group >> bits));
        }
    }
    return out;
}

} // namespace kestrix
