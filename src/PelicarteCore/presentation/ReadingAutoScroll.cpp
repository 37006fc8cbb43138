#include "PelicarteCore/presentation/ReadingAutoScroll.h"

namespace pelicarte::ReadingAutoScroll {

bool isPinnedToTail(const TailGeometry& geometry) {
    // Written so that a height that is not a number also counts as no layout.
    if (!(geometry.viewportHeight > 0))
        return true;
    return geometry.bottomY - geometry.viewportHeight <= geometry.tolerance;
}

bool contentChangePinnedState(std::optional<bool> preRefreshPinned, bool latestPinned) {
    return preRefreshPinned.value_or(latestPinned);
}

} // namespace pelicarte::ReadingAutoScroll
