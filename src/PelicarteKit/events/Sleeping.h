#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"

#include <QCoro/QCoroTask>

#include <chrono>

namespace pelicarte {

// A pause of the features' loops, debounces and polls: a timer in the product, virtual time or
// none at all in tests.
class Sleeping {
public:
    // Waits for duration, or less once the token is cancelled; throws CancellationError then.
    // The wait does not need this object once it has begun.
    virtual QCoro::Task<void> sleep(std::chrono::nanoseconds duration,
                                    CancellationToken cancellation) = 0;

protected:
    ~Sleeping() = default;
};

} // namespace pelicarte
