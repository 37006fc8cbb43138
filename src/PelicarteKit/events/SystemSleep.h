#pragma once

#include "PelicarteKit/events/Sleeping.h"

namespace pelicarte {

// A timer on the current thread's event loop.
class SystemSleep final : public Sleeping {
public:
    QCoro::Task<void> sleep(std::chrono::nanoseconds duration,
                            CancellationToken cancellation) override;
};

} // namespace pelicarte
