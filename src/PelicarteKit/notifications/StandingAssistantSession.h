#pragma once

namespace pelicarte {

struct SessionStateKey;

// The session of the standing "Do Something For Me" assistant, on the socket of the account
// sessions it shares. It neither notifies nor resumes.
struct StandingAssistantSession {
    static constexpr const char* sessionName = "Do Something For Me";
    static constexpr const char* socketName = "kc";

    static bool matches(const SessionStateKey& key);
};

} // namespace pelicarte
