#pragma once

#include <optional>

// The readable view follows new content only while it is pinned to the tail.
namespace pelicarte::ReadingAutoScroll {

inline constexpr double tailTolerancePoints = 24.0;

// How a scroll that the program itself makes is carried out.
enum class ProgrammaticScrollBehavior { animated, immediate };

// In points, measured from the top of the visible area.
struct TailGeometry {
    double bottomY = 0;
    double viewportHeight = 0;
    double tolerance = tailTolerancePoints;
};

// The content ends at most `tolerance` below the visible bottom, or nothing is laid out yet.
bool isPinnedToTail(const TailGeometry& geometry);

// A view pinned before a refresh stays pinned though the new content pushed its bottom down.
bool contentChangePinnedState(std::optional<bool> preRefreshPinned, bool latestPinned);

} // namespace pelicarte::ReadingAutoScroll
