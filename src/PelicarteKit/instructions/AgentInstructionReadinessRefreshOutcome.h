#pragma once

namespace pelicarte {

// How one refresh of a server's instruction-file check ended: it settled the server (loaded or
// failed), was cancelled, or a later refresh of the same server took over.
enum class AgentInstructionReadinessRefreshOutcome { loaded, failed, cancelled, superseded };

} // namespace pelicarte
