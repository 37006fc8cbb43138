#pragma once

namespace pelicarte {

// What became of an instruction typed into an agent's prompt; the views word it themselves.
enum class InstructionSendResult {
    sent,
    // The pane shows the shell the agent left: nothing was typed.
    sessionEnded,
    // Pasted, but the prompt still showed it after the resubmits; a notification was posted.
    deliveryUnconfirmed,
    failed,
    cancelled,
};

} // namespace pelicarte
