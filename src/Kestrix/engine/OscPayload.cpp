/*
 * Turns the raw bytes of OSC strings into values: titles, palette requests, progress reports and
 * link targets. Each function stands alone and keeps no state. Malformed input never throws here:
 * it yields an empty string, a list cut short or no value, depending on the function.
 */
#include "Kestrix/engine/OscPayload.h"

#include "Kestrix/buffer/Utf8.h"
#include "Kestrix/engine/EscapeSequenceParser.h"

#include <algorithm>

namespace kestrix {

std::string OscPayload::decodeTitle(ByteSlice data) {
    return isValidUtf8(data) ? std::string(data.begin(), data.end()) : std::string();
}

std::vector<OscPayload::ColorIndexRequest> OscPayload::parseColorIndexRequests(ByteSlice data) {
    std::vector<ColorIndexRequest> requests;
    size_t p = 0;
    while (p < data.size()) {
        size_t semi = p;
        while (semi < data.size() && data[semi] != ';') {
            ++semi;
        }
        if (semi >= data.size()) {
            break;
        }
        ColorIndexRequest request;
        request.index = EscapeSequenceParser::parseInt(data.subspan(p, semi - p));
        // An index that is too large ends the scan, but the pairs gathered before it are still
        // returned.
        if (request.index > 255) {
            break;
        }
        const size_t colourStart = semi + 1;
        // For "1;?;2;?" the first query moves p from 0 to 4, past the question mark and its
        // separator, so the next round starts at index 2.
        if (colourStart < data.size() && data[colourStart] == '?') {
            request.query = true;
            requests.push_back(request);
            p = colourStart + 1;
            if (p < data.size() && data[p] == ';') {
                ++p;
            }
            continue;
        }
        size_t end = colourStart;
        while (end < data.size() && data[end] != ';') {
            ++end;
        }
        request.color = Color::parseColor(data.subspan(colourStart, end - colourStart));
        requests.push_back(request);
        // When the colour runs to the end of the data, p lands one past the size, which the loop
        // condition accepts as finished.
        p = end + 1;
    }
    return requests;
}

std::optional<ProgressReport> OscPayload::parseProgressReport(ByteSlice data) {
    // Starting with one empty part keeps back() valid for the first byte. "4;1;50" splits into
    // "4", "1" and "50", which gives state set with progress 50.
    std::vector<std::string> parts(1);
    for (const uint8_t b : data) {
        if (b >= 0x80) {
            return std::nullopt;
        }
        if (b == ';') {
            parts.emplace_back();
        } else {
            parts.back().push_back(static_cast<char>(b));
        }
    }
    if (parts.size() < 2 || parts[0] != "4" || parts[1].size() != 1 || parts[1][0] < '0' ||
        parts[1][0] > '4') {
        return std::nullopt;
    }
    ProgressReport report;
    report.state = static_cast<ProgressReportState>(parts[1][0] - '0');
    // A set report without a number counts as 0 percent, while the other states leave the progress
    // empty.
    if (report.state == ProgressReportState::set) {
        report.progress = 0;
    }
    if (parts.size() >= 3 && !parts[2].empty()) {
        const std::string& text = parts[2];
        size_t k = text[0] == '+' || text[0] == '-' ? 1 : 0;
        if (k == text.size()) {
            return std::nullopt;
        }
        int64_t value = 0;
        for (; k < text.size(); ++k) {
            if (text[k] < '0' || text[k] > '9') {
                return std::nullopt;
            }
            // Capping at 1000 keeps a long run of digits from overflowing, and the value still
            // clamps to 100 below.
            value = std::min<int64_t>(value * 10 + (text[k] - '0'), 1000);
        }
        if (text[0] == '-') {
            value = -value;
        }
        // A remove report drops its number, though one that is not numeric has already rejected
        // the whole report.
        if (report.state != ProgressReportState::remove) {
            report.progress = static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 100));
        }
    }
    return report;
}

std::optional<std::string> OscPayload::parseHyperlinkPayload(std::string_view payload) {
    // Only the first semicolon separates, so "id=a;b;c" gives "b;c"; nothing after it gives an
    // empty string, not a missing value.
    const size_t semi = payload.find(';');
    if (semi == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(payload.substr(semi + 1));
}

} // namespace kestrix
