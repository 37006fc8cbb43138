#pragma once

#include <cstdint>

namespace kestrix {

// When links are underlined.
enum class LinkHighlightMode : uint8_t { hover, hoverWithModifier, always, alwaysWithModifier };

// Which links count when the pointer rests on text with the modifier held.
enum class LinkReporting : uint8_t { none, explicit_, implicit };

// How the GPU renderer keeps its per-frame data.
enum class GpuBufferingMode : uint8_t { perRowPersistent, perFrameAggregated };

// Which scroller look the view asks its style for.
enum class ScrollerStyle : uint8_t { legacy = 0, overlay = 1 };

} // namespace kestrix
