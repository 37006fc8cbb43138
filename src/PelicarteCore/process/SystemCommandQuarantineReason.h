#pragma once

#include <QString>

#include <cstdint>

namespace pelicarte {

// Why a cancelled child's exit could not be confirmed.
struct SystemCommandQuarantineReason {
    enum class Kind {
        terminateSignalFailed,
        killSignalFailed,
        exitNotObservedAfterAlreadyExited,
        exitNotObservedAfterKill,
    };
    Kind kind = Kind::exitNotObservedAfterKill;
    std::int32_t error = 0; // the errno of a failed signal

    bool operator==(const SystemCommandQuarantineReason&) const = default;

    // The case name, with the errno in parentheses for the signal cases: killSignalFailed(1).
    QString textForm() const;
};

} // namespace pelicarte
