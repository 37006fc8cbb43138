#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kestrix {

// One parsed Kitty graphics command: the control keys of an APC G string. Missing or unusable
// values take the defaults below; ids run from 1 to 2^32 - 1 and are absent otherwise.
struct KittyGraphicsControl {
    using ByteSlice = std::span<const std::uint8_t>;

    // Cell counts and offsets (c, r, H, V, X, Y) are clamped to this many either way, so that
    // positions and pixel sizes built from them stay far from overflow.
    static constexpr std::int64_t cellCountLimit = 10000;

    char action = 't';
    std::int64_t suppressResponses = 0;
    std::int64_t format = 32;
    char transmission = 'd';
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t cropX = 0;
    std::int64_t cropY = 0;
    std::int64_t cropWidth = 0;
    std::int64_t cropHeight = 0;
    std::int64_t dataSize = 0;
    std::int64_t dataOffset = 0;
    std::optional<std::uint32_t> imageId;
    std::optional<std::uint32_t> imageNumber;
    std::optional<std::uint32_t> placementId;
    std::optional<std::uint32_t> parentImageId;
    std::optional<std::uint32_t> parentPlacementId;
    std::int64_t offsetH = 0;
    std::int64_t offsetV = 0;
    std::int64_t pixelOffsetX = 0;
    std::int64_t pixelOffsetY = 0;
    std::int64_t unicodePlaceholder = 0;
    std::int64_t zIndex = 0;
    std::int64_t more = 0;
    std::optional<char> compression;
    std::int64_t columns = 0;
    std::int64_t rows = 0;
    std::int64_t cursorPolicy = 0;
    std::optional<char> deleteMode;

    struct Parsed;
    // The bytes after the G: control keys, then an optional ";" and the payload. Never fails.
    static Parsed parse(ByteSlice data);

    friend bool operator==(const KittyGraphicsControl&, const KittyGraphicsControl&) = default;
};

struct KittyGraphicsControl::Parsed {
    KittyGraphicsControl control;
    ByteSlice payload;
};

} // namespace kestrix
