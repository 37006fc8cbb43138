#pragma once

#include <array>
#include <optional>

namespace kestrix {

// A clipping rectangle in drawable pixels.
struct ClipRect {
    float minX = 0;
    float minY = 0;
    float maxX = 0;
    float maxY = 0;

    // A textured quad (x0, y0, x1, y1, u0, v0, u1, v1) cut to the clip, its texture coordinates
    // following in proportion; none when nothing is left. Without a clip the quad passes as it is.
    static std::optional<std::array<float, 8>> clip(std::array<float, 8> quad,
                                                    const std::optional<ClipRect>& clip);
    // A plain rectangle (x0, y0, x1, y1) cut to the clip; none when the intersection is empty.
    static std::optional<std::array<float, 4>> clip(std::array<float, 4> rect,
                                                    const std::optional<ClipRect>& clip);
    // The part of b inside a (b itself without a).
    static ClipRect intersect(const std::optional<ClipRect>& a, const ClipRect& b);
};

} // namespace kestrix
