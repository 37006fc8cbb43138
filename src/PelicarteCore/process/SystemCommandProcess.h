#pragma once

#include <cstdint>
#include <functional>

namespace pelicarte {

// What sending a signal to a child achieved.
struct SystemCommandSignalResult {
    enum class Kind { delivered, alreadyExited, failed };
    Kind kind = Kind::delivered;
    std::int32_t error = 0; // the errno of a failed send

    static SystemCommandSignalResult delivered() { return {Kind::delivered, 0}; }
    static SystemCommandSignalResult alreadyExited() { return {Kind::alreadyExited, 0}; }
    static SystemCommandSignalResult failed(std::int32_t errorNumber) {
        return {Kind::failed, errorNumber};
    }
    bool operator==(const SystemCommandSignalResult&) const = default;
};

// A child as the command lifecycle sees it: launch, signal, and one exit notification.
class SystemCommandProcess {
public:
    using TerminationHandler = std::function<void()>;

    virtual ~SystemCommandProcess() = default;

    // Called once, on a thread of the platform, when the child has exited. Empty removes it.
    virtual void setTerminationHandler(TerminationHandler handler) = 0;
    // Throws the launch error.
    virtual void run() = 0;
    virtual SystemCommandSignalResult send(std::int32_t signal) = 0;
};

} // namespace pelicarte
