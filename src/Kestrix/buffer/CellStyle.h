#pragma once

#include "Kestrix/buffer/Attribute.h"
#include "Kestrix/buffer/TinyAtom.h"

#include <bit>
#include <cstdint>

namespace kestrix {

// What a cell carries besides its character: the attribute and the payload, packed into two
// words so that rows compare and look styles up with two integer comparisons.
// colours: fg in the low half, bg in the high half. rest: the underline colour (or noColor) in
// bits 0-31, the style bits in 32-39, the underline style in 40-46, the overline in 47 and the
// payload in 48-63.
struct CellStyle {
    std::uint64_t colours = 0;
    std::uint64_t rest = 0;

    constexpr CellStyle() : CellStyle(Attribute{}) {}
    constexpr explicit CellStyle(const Attribute& attribute, TinyAtom payload = {})
        : colours(bits(attribute.fg) | std::uint64_t{bits(attribute.bg)} << 32),
          rest((attribute.underlineColor ? bits(*attribute.underlineColor) : noColor) |
               std::uint64_t{attribute.style.rawValue} << 32 |
               std::uint64_t{static_cast<std::uint8_t>(attribute.underlineStyle)} << 40 |
               std::uint64_t{attribute.overline} << overlineBit |
               std::uint64_t{payload.code} << 48) {}

    constexpr Attribute attribute() const {
        Attribute attribute;
        attribute.fg = std::bit_cast<Attribute::Color>(static_cast<std::uint32_t>(colours));
        attribute.bg = std::bit_cast<Attribute::Color>(static_cast<std::uint32_t>(colours >> 32));
        attribute.style = CharacterStyle(static_cast<std::uint8_t>(rest >> 32));
        attribute.underlineStyle =
            static_cast<UnderlineStyle>(static_cast<std::uint8_t>(rest >> 40) & underlineMask);
        attribute.overline = ((rest >> overlineBit) & 1) != 0;
        if (const auto underline = static_cast<std::uint32_t>(rest); underline != noColor) {
            attribute.underlineColor = std::bit_cast<Attribute::Color>(underline);
        }
        return attribute;
    }
    constexpr TinyAtom payload() const { return TinyAtom{static_cast<std::uint16_t>(rest >> 48)}; }
    // The same attribute with no payload: equal exactly when the attributes are.
    constexpr CellStyle withoutPayload() const {
        CellStyle style = *this;
        style.rest &= ~payloadMask;
        return style;
    }

    friend constexpr bool operator==(const CellStyle&, const CellStyle&) = default;

private:
    static constexpr int overlineBit = 47;
    static constexpr std::uint64_t payloadMask = std::uint64_t{0xFFFF} << 48;
    static constexpr std::uint8_t underlineMask = 0x7F;
    // No colour has this bit pattern: its tag byte is beyond every kind.
    static constexpr std::uint32_t noColor = 0xFFFFFFFF;

    static constexpr std::uint32_t bits(Attribute::Color color) {
        return std::bit_cast<std::uint32_t>(color);
    }
};

} // namespace kestrix
