#pragma once

#include <cstdint>
#include <span>

namespace kestrix {

// Receives the body of one DCS string, from its final byte to its terminator.
class DcsHandler {
public:
    virtual ~DcsHandler() = default;
    virtual void hook(std::span<const uint8_t> collect, std::span<const int64_t> parameters,
                      uint8_t flag) = 0;
    virtual void put(std::span<const uint8_t> data) = 0;
    virtual void unhook() = 0;
};

} // namespace kestrix
