#include "PelicarteKit/servers/BackgroundClose.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/ssh/SSHConnection.h"

namespace pelicarte {

BackgroundClose::~BackgroundClose() {
    if (connection)
        TaskHandle::start([closing = connection](CancellationToken) -> QCoro::Task<void> {
            co_await closing->close();
        });
}

} // namespace pelicarte
