#include "PelicarteCore/ssh/InProcessCommandRead.h"

#include "PelicarteCore/ssh/SSHConnection.h"

#include <stdexcept>

namespace pelicarte {

void InProcessCommandRead::step(SSHSessionWorker& worker, ssh_session session, ssh_channel channel,
                                std::chrono::milliseconds wait) {
    char buffer[16384];
    const auto take = [&](int count) {
        if (count == SSH_ERROR && !ssh_channel_is_closed(channel))
            throw std::runtime_error(ssh_get_error(session));
        if (count > 0)
            bytes.append(buffer, count);
        return count > 0 && bytes.size() < maxStepBytes;
    };
    const auto takeAll = [&] {
        for (const int stream : {0, 1})
            while (bytes.size() < maxStepBytes && !ssh_channel_is_closed(channel) &&
                   take(ssh_channel_read_nonblocking(channel, buffer, sizeof buffer, stream))) {
            }
    };
    const qsizetype before = bytes.size();
    takeAll();
    if (bytes.size() == before && !channelEnded(channel)) {
        worker.awaitActivity(session, wait);
        takeAll();
    }
    // A read cut short at its size may leave output behind the end.
    ended = bytes.size() < maxStepBytes && channelEnded(channel);
}

ssh_channel InProcessCommandRead::liveChannel(const std::shared_ptr<ssh_channel_struct>& channel) {
    const ssh_channel live = SSHSessionWorker::live(channel);
    if (!live)
        throw SSHConnection::closedUnderTheCommand();
    return live;
}

bool InProcessCommandRead::channelEnded(ssh_channel channel) {
    return ssh_channel_is_eof(channel) || ssh_channel_is_closed(channel);
}

} // namespace pelicarte
