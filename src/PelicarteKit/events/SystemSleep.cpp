/*
 * Returns the task of cancellableSleep directly without being a coroutine itself, so the wait
 * holds no reference to this object.
 */
#include "PelicarteKit/events/SystemSleep.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

namespace pelicarte {

QCoro::Task<void> SystemSleep::sleep(std::chrono::nanoseconds duration,
                                     CancellationToken cancellation) {
    return cancellableSleep(duration, std::move(cancellation));
}

} // namespace pelicarte
