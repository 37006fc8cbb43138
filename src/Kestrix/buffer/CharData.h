#pragma once

#include "Kestrix/buffer/Attribute.h"
#include "Kestrix/buffer/TinyAtom.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrix {

// One cell. Codes below simpleRuneLimit are Unicode scalars; larger codes name characters that the
// engine interned in its own table. A plain value: trivially copyable, no owned parts.
struct CharData {
    static constexpr std::int32_t simpleRuneLimit = 4194304; // 0x400000

    std::int32_t code = 0;
    std::int8_t width = 1;
    TinyAtom payload;
    Attribute attribute = {};

    // Default cell of rows and of resize padding: code 0, width 1, default colours. Settable.
    static CharData Null;

    bool isSimpleRune() const { return code < simpleRuneLimit; }
    bool hasPayload() const { return payload.code != 0; }
    std::optional<std::string> getPayload() const { return payload.target(); }
    void setPayload(TinyAtom atom) { payload = atom; }
    // Size must lie in -128...127; it is truncated to the cell's byte otherwise.
    void setValue(std::int32_t newCode, std::int32_t size) {
        code = newCode;
        width = static_cast<std::int8_t>(size);
    }
    // The scalar for a simple code, " " for anything that is no valid scalar.
    char32_t getCharacter() const;
    std::string debugDescription() const;

    friend constexpr bool operator==(const CharData&, const CharData&) = default;
};

// True when the code is a Unicode scalar value (not a surrogate, at most U+10FFFF).
constexpr bool isValidScalar(std::int64_t code) {
    return code >= 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

} // namespace kestrix
