#include "Kestrix/engine/KittyGraphicsControl.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <string_view>

namespace kestrix {

namespace {

using Keys = std::map<std::string, std::string, std::less<>>;

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

Keys splitKeys(std::string_view control) {
    Keys keys;
    size_t start = 0;
    while (start <= control.size()) {
        const size_t comma = std::min(control.find(',', start), control.size());
        const std::string_view item = control.substr(start, comma - start);
        const size_t equals = item.find('=');
        if (equals != std::string_view::npos) {
            const std::string_view key = item.substr(0, equals);
            const std::string_view value = item.substr(equals + 1);
            if (isAscii(key) && isAscii(value)) {
                keys.insert_or_assign(std::string(key), std::string(value));
            }
        }
        start = comma + 1;
    }
    return keys;
}

// Decimal digits after at most one sign; nothing on any other text or on overflow.
std::optional<std::int64_t> parseDecimal(std::string_view text, bool allowMinus) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || (allowMinus && text[0] == '-'))) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // Accumulated negatively, so that the most negative value fits too.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        if (value < (lowest + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == lowest) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

class KeyReader {
public:
    explicit KeyReader(const Keys& keys) : keys_(keys) {}

    std::optional<std::string_view> text(std::string_view key) const {
        const auto found = keys_.find(key);
        if (found == keys_.end() || found->second.empty()) {
            return std::nullopt;
        }
        return std::string_view(found->second);
    }
    std::int64_t intValue(std::string_view key, std::int64_t fallback = 0) const {
        const auto value = text(key);
        return value ? parseDecimal(*value, true).value_or(fallback) : fallback;
    }
    std::int64_t clampedCount(std::string_view key) const {
        return std::clamp(intValue(key), -KittyGraphicsControl::cellCountLimit,
                          KittyGraphicsControl::cellCountLimit);
    }
    std::optional<std::uint32_t> uintValue(std::string_view key) const {
        const auto value = text(key);
        const auto number = value ? parseDecimal(*value, false) : std::nullopt;
        if (!number || *number < 1 || *number > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(*number);
    }
    std::optional<char> character(std::string_view key) const {
        const auto value = text(key);
        return value ? std::optional<char>((*value)[0]) : std::nullopt;
    }

private:
    const Keys& keys_;
};

} // namespace

KittyGraphicsControl::Parsed KittyGraphicsControl::parse(ByteSlice data) {
    const auto semicolon = std::find(data.begin(), data.end(), ';');
    const auto controlLength = static_cast<size_t>(semicolon - data.begin());
    const ByteSlice payload =
        semicolon == data.end() ? ByteSlice{} : data.subspan(controlLength + 1);
    const Keys keys =
        splitKeys(std::string_view(reinterpret_cast<const char*>(data.data()), controlLength));
    const KeyReader read(keys);

    KittyGraphicsControl c;
    c.action = read.character("a").value_or('t');
    c.suppressResponses = read.intValue("q");
    c.format = read.intValue("f", 32);
    c.transmission = read.character("t").value_or('d');
    c.width = read.intValue("s");
    c.height = read.intValue("v");
    c.cropX = read.intValue("x");
    c.cropY = read.intValue("y");
    c.cropWidth = read.intValue("w");
    c.cropHeight = read.intValue("h");
    c.dataSize = read.intValue("S");
    c.dataOffset = read.intValue("O");
    c.imageId = read.uintValue("i");
    c.imageNumber = read.uintValue("I");
    c.placementId = read.uintValue("p");
    c.parentImageId = read.uintValue("P");
    c.parentPlacementId = read.uintValue("Q");
    c.offsetH = read.clampedCount("H");
    c.offsetV = read.clampedCount("V");
    c.pixelOffsetX = read.clampedCount("X");
    c.pixelOffsetY = read.clampedCount("Y");
    c.unicodePlaceholder = read.intValue("U");
    c.zIndex = read.intValue("z");
    c.more = c.transmission == 'd' ? read.intValue("m") : 0;
    c.compression = read.character("o");
    c.columns = read.clampedCount("c");
    c.rows = read.clampedCount("r");
    c.cursorPolicy = read.intValue("C");
    c.deleteMode = read.character("d");
    return {c, payload};
}

} // namespace kestrix
