#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace kestrix {

// The regular expression that finds URLs and file paths in plain text, compiled once per process
// with ICU (it needs look-behind). Offsets count UTF-16 units. Every search runs under a time
// limit, because some inputs make the pattern backtrack for seconds: a search that runs out of
// time finds nothing.
class ImplicitLinkPattern {
public:
    // The pattern text, exactly as it is compiled.
    static const char16_t* source();
    // Whether the pattern compiled; when it did not, no link is ever found.
    static bool available();

    struct Match {
        int32_t start = 0;
        int32_t end = 0;
    };
    // Calls visit for each match in order of position until it returns false. Returns false when
    // the search ran out of time or failed; the caller then treats the text as holding no link.
    static bool forEachMatch(std::u16string_view text,
                             const std::function<bool(const Match&)>& visit);

    // Steps of ICU's match engine one search may take (roughly milliseconds).
    static constexpr int32_t timeLimit = 40;
};

} // namespace kestrix
