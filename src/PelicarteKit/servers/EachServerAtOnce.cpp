#include "PelicarteKit/servers/EachServerAtOnce.h"

#include <vector>

namespace pelicarte {

QCoro::Task<void> eachServerAtOnce(QList<QUuid> serverIds,
                                   std::function<QCoro::Task<void>(QUuid)> pass) {
    std::vector<QCoro::Task<void>> running;
    running.reserve(std::size_t(serverIds.size()));
    for (const QUuid& serverId : serverIds)
        running.push_back(pass(serverId));
    for (QCoro::Task<void>& task : running)
        co_await std::move(task);
}

} // namespace pelicarte
