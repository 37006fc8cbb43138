#pragma once

#include <chrono>

namespace pelicarte {

// Time that only moves forward, for how long something has gone on; a set one in tests.
class SteadyClock {
public:
    virtual std::chrono::milliseconds now() const = 0;

protected:
    ~SteadyClock() = default;
};

} // namespace pelicarte
