/*
 * Makes each session from the caller's callbacks and a copy of the one stored environment.
 */
#include "PelicarteKit/livedebug/views/LiveDebugRelaySessions.h"

namespace pelicarte {

std::unique_ptr<LiveDebugSessioning>
LiveDebugRelaySessions::makeSession(LiveDebugSessionCallbacks callbacks) {
    return std::make_unique<LiveDebugSession>(std::move(callbacks), m_environment);
}

} // namespace pelicarte
