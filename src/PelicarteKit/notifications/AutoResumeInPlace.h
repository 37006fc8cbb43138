#pragma once

#include "PelicarteCore/policy/DeadAgentAutoResumePolicy.h"

#include <chrono>

namespace pelicarte {

// What left the agent stuck: a rate limit, or its exit to the shell.
enum class AutoResumeTrigger { rateLimited, deadShell };

// Settings of the automatic in-place resume of exited or rate-limited agents.
struct AutoResumeInPlace {
    DeadAgentAutoResumePolicy policy{1500, 3};
    // The pause after a failed attempt before the next decision.
    std::chrono::nanoseconds failurePause = std::chrono::seconds(9);
};

} // namespace pelicarte
