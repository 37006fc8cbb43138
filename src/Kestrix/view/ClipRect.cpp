/*
 * Cuts rectangles and textured quads to an optional clip; the quad form gets its corners from the
 * rectangle form and then interpolates the texture coordinates.
 */
#include "Kestrix/view/ClipRect.h"

#include <algorithm>

namespace kestrix {

std::optional<std::array<float, 8>> ClipRect::clip(std::array<float, 8> quad,
                                                   const std::optional<ClipRect>& clip) {
    if (!clip) {
        return quad;
    }
    const auto [x0, y0, x1, y1, u0, v0, u1, v1] = quad;
    // A flat or inverted quad must leave here, since both extents are divisors below.
    if (x1 - x0 <= 0 || y1 - y0 <= 0) {
        return std::nullopt;
    }
    const auto cut = ClipRect::clip(std::array<float, 4>{x0, y0, x1, y1}, clip);
    if (!cut) {
        return std::nullopt;
    }
    const auto [cx0, cy0, cx1, cy1] = *cut;
    // Texture coordinates move by the cut's share of the uncut extent: x 0 to 10 with u 0 to 1,
    // cut to x 5 to 10, gives u 0.5 to 1.
    return std::array<float, 8>{cx0,
                                cy0,
                                cx1,
                                cy1,
                                u0 + (u1 - u0) * (cx0 - x0) / (x1 - x0),
                                v0 + (v1 - v0) * (cy0 - y0) / (y1 - y0),
                                u0 + (u1 - u0) * (cx1 - x0) / (x1 - x0),
                                v0 + (v1 - v0) * (cy1 - y0) / (y1 - y0)};
}

std::optional<std::array<float, 4>> ClipRect::clip(std::array<float, 4> rect,
                                                   const std::optional<ClipRect>& clip) {
    if (!clip) {
        return rect;
    }
    const float cx0 = std::max(rect[0], clip->minX);
    const float cy0 = std::max(rect[1], clip->minY);
    const float cx1 = std::min(rect[2], clip->maxX);
    const float cy1 = std::min(rect[3], clip->maxY);
    // Rectangles that merely touch the clip's edge count as empty too.
    if (cx1 <= cx0 || cy1 <= cy0) {
        return std::nullopt;
    }
    return std::array<float, 4>{cx0, cy0, cx1, cy1};
}

ClipRect ClipRect::intersect(const std::optional<ClipRect>& a, const ClipRect& b) {
    if (!a) {
        return b;
    }
    // Disjoint inputs give a rectangle whose minimum exceeds its maximum, which clip() then treats
    // as leaving nothing.
    return {std::max(a->minX, b.minX), std::max(a->minY, b.minY), std::min(a->maxX, b.maxX),
            std::min(a->maxY, b.maxY)};
}

} // namespace kestrix
