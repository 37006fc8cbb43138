#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace kestrix {

// A 16-bit handle into a process-wide table of payloads (hyperlink targets). Code 0 is no atom.
// At most 65,534 atoms exist at once; a released code is handed out again, so whoever interns a
// value must release it only once no cell refers to it any more. Main thread only.
struct TinyAtom {
    std::uint16_t code = 0;

    static constexpr std::uint16_t maxCode = 65534;

    // Interns a value under a free code; no atom while every code is taken.
    static std::optional<TinyAtom> lookup(std::string value);
    // Drops the value of a code and makes the code free again.
    static void release(std::uint16_t code);

    static const std::unordered_map<std::uint16_t, std::string>& map();

    // The value stored for this atom, if any.
    std::optional<std::string> target() const;

    friend constexpr bool operator==(TinyAtom, TinyAtom) = default;
};

} // namespace kestrix
