#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace kestrix {

// Decoded Kitty image data: PNG file bytes as received (their size already checked), or RGBA
// pixels, 4 bytes a pixel, rows top to bottom without padding.
struct KittyGraphicsPayload {
    enum class Kind : std::uint8_t { png, rgba };

    Kind kind = Kind::rgba;
    std::vector<std::uint8_t> bytes;
    // Pixel size; set for rgba only.
    int width = 0;
    int height = 0;

    static KittyGraphicsPayload png(std::vector<std::uint8_t> data) {
        return {Kind::png, std::move(data), 0, 0};
    }
    static KittyGraphicsPayload rgba(std::vector<std::uint8_t> pixels, int width, int height) {
        return {Kind::rgba, std::move(pixels), width, height};
    }

    bool isPng() const { return kind == Kind::png; }
    std::int64_t byteSize() const { return static_cast<std::int64_t>(bytes.size()); }
};

} // namespace kestrix
