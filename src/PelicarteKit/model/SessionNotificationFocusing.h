#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// The notification coordinator's record of the focused session window: the session's identity
// string, or nothing when no session window has focus. Callable from any thread.
class SessionNotificationFocusing {
public:
    virtual ~SessionNotificationFocusing() = default;
    virtual void updateFocusedSessionIdentity(std::optional<QString> identity) = 0;
};

} // namespace pelicarte
