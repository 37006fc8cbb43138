#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace kestrix {

// A 16-bit handle into a process-wide table of payloads (hyperlink targets). Code 0 is no atom.
// Codes are never reused, so at most 65,534 atoms exist in a process. Main thread only.
struct TinyAtom {
    std::uint16_t code = 0;

    static constexpr std::uint16_t maxCode = 65534;

    // Interns a value under a new code; no atom once the codes are used up.
    static std::optional<TinyAtom> lookup(std::string value);
    // Drops the value of a code; the code is not handed out again.
    static void release(std::uint16_t code);

    static std::unordered_map<std::uint16_t, std::string>& map();
    // The last code handed out.
    static std::uint16_t lastUsed();
    // The highest code already released by the payload collector.
    static std::uint16_t lastCollected();
    static void setLastCollected(std::uint16_t code);

    // The value stored for this atom, if any.
    std::optional<std::string> target() const;

    friend constexpr bool operator==(TinyAtom, TinyAtom) = default;
};

} // namespace kestrix
