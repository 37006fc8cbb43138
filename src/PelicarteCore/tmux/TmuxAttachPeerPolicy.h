#pragma once

namespace pelicarte {

// Whether an attach leaves other clients of the session attached or detaches them.
enum class TmuxAttachPeerPolicy { preservePeers, takeOverByDetachingPeers };

} // namespace pelicarte
