#pragma once

namespace pelicarte {

// Why a pane starts its session. Only autoReattach changes what the start does.
enum class TerminalAttachTrigger {
    paneAppeared,
    retryAfterError,
    manualRefresh,
    cleanRepaint,
    displaySelfHeal,
    overflowRecovery,
    autoReattach,
};

} // namespace pelicarte
