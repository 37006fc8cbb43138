#pragma once

#include <QString>

namespace dictation {

// A connection-state notice from a backend that recovers by itself.
struct LiveBackendStatus {
    enum class Kind { reconnecting, reconnected };
    Kind kind = Kind::reconnected;
    // For reconnecting: the attempt now scheduled, counting from 1, of at most maxAttempts.
    int attempt = 0;
    int maxAttempts = 0;
    QString message;

    bool operator==(const LiveBackendStatus&) const = default;
};

} // namespace dictation
