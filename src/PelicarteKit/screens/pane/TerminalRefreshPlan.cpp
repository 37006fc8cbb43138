/*
 * Supplies one shared byte sequence, built on first call and kept.
 */
#include "PelicarteKit/screens/pane/TerminalRefreshPlan.h"

namespace pelicarte {

const QByteArray& TerminalRefreshPlan::clearDisplayBytes() {
    static const QByteArray bytes("\x1b[2J\x1b[H");
    return bytes;
}

} // namespace pelicarte
