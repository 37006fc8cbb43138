#pragma once

#include "Kestrix/buffer/Color.h"
#include "Kestrix/engine/DcsHandler.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kestrix {

class Terminal;

// Collects one Sixel DCS string and, at its end, decodes it into an RGBA bitmap for the
// delegate. The size comes from the data itself: a sizing pass, one allocation, a painting pass.
class SixelDcsHandler : public DcsHandler {
public:
    // Sixel data beyond this is not kept, and the image is refused.
    static constexpr std::size_t maxDataBytes = 64 * 1024 * 1024;
    static constexpr std::int64_t maxDimension = 10000;

    struct Image {
        std::vector<std::uint8_t> pixels;
        int width = 0;
        int height = 0;
    };

    explicit SixelDcsHandler(Terminal& terminal);

    void hook(std::span<const std::uint8_t> collect, std::span<const std::int64_t> parameters,
              std::uint8_t flag) override;
    void put(std::span<const std::uint8_t> data) override;
    void unhook() override;

    // Unpainted pixels stay transparent; registers without a definition take the default
    // palette's colour. Nothing for an image wider or taller than maxDimension.
    static std::optional<Image> decode(std::span<const std::uint8_t> data,
                                       const std::vector<Color>& defaultPalette);

private:
    Terminal& terminal_;
    std::vector<std::uint8_t> data_;
    bool overflow_ = false;
};

} // namespace kestrix
