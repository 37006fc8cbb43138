#pragma once

#include "Kestrix/buffer/Color.h"
#include "Kestrix/engine/ProgressReport.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

// Reads the data of OSC strings; nothing here touches a terminal.
struct OscPayload {
    using ByteSlice = std::span<const uint8_t>;

    // One "index;colour" or "index;?" pair of OSC 4.
    struct ColorIndexRequest {
        int64_t index = 0;
        // A pair whose colour does not parse is neither a query nor a colour: it is skipped.
        bool query = false;
        std::optional<Color> color;
    };

    // The text when it is valid UTF-8, else the empty text.
    static std::string decodeTitle(ByteSlice data);
    // The pairs in order, up to the first that is incomplete or names an index above 255.
    static std::vector<ColorIndexRequest> parseColorIndexRequests(ByteSlice data);
    static std::optional<ProgressReport> parseProgressReport(ByteSlice data);
    static std::optional<std::string> parseHyperlinkPayload(std::string_view payload);
};

} // namespace kestrix
