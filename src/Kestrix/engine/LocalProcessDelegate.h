#pragma once

#include <sys/ioctl.h>

#include <cstdint>
#include <optional>
#include <span>

namespace kestrix {

class LocalProcess;

// The owner of a LocalProcess. Every call comes on the process's delivery queue.
class LocalProcessDelegate {
public:
    virtual ~LocalProcessDelegate() = default;

    // The child has exited; the code is the raw wait status (exit code in bits 8 to 15).
    virtual void processTerminated(LocalProcess& source, std::optional<int32_t> exitCode) = 0;
    // A chunk of the child's output, chunks in the order read.
    virtual void dataReceived(std::span<const uint8_t> slice) = 0;
    // Asked on the owner's thread when a child starts.
    virtual winsize getWindowSize() = 0;
};

} // namespace kestrix
