#pragma once

// The terminal pane follows new output only while it is pinned to the bottom.
namespace pelicarte::TerminalAutoScroll {

// Scroll positions run from 0 at the top of the scrollback to 1 at the bottom.
inline constexpr double pinnedScrollPositionThreshold = 0.999;

struct ScrollState {
    double scrollPosition = 1;
    // False when all content fits.
    bool canScroll = false;
    double threshold = pinnedScrollPositionThreshold;
};

bool isPinnedToBottom(const ScrollState& state);

} // namespace pelicarte::TerminalAutoScroll
