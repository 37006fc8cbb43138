/*
 * Treats a pane that cannot scroll as pinned, whatever position it reports.
 */
#include "PelicarteCore/presentation/TerminalAutoScroll.h"

namespace pelicarte::TerminalAutoScroll {

bool isPinnedToBottom(const ScrollState& state) {
    return !state.canScroll || state.scrollPosition >= state.threshold;
}

} // namespace pelicarte::TerminalAutoScroll
