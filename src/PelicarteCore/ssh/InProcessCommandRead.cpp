#include "PelicarteCore/ssh/InProcessCommandRead.h"

#include "PelicarteCore/ssh/SSHConnection.h"

#include <stdexcept>

namespace pelicarte {

InProcessCommandRead InProcessCommandRead::step(SSHSessionWorker& worker, ssh_session session,
                                                ssh_channel channel,
                                                std::chrono::milliseconds wait) {
    InProcessCommandRead step;
    char buffer[16384];
    const auto take = [&](int count) {
        if (count == SSH_ERROR && !ssh_channel_is_closed(channel))
            throw std::runtime_error(ssh_get_error(session));
        if (count > 0)
            step.bytes.append(buffer, count);
        return count > 0 && step.bytes.size() < maxStepBytes;
    };
    const auto takeAll = [&] {
        for (const int stream : {0, 1})
            while (!ssh_channel_is_closed(channel) &&
                   take(ssh_channel_read_nonblocking(channel, buffer, sizeof buffer, stream))) {
            }
    };
    takeAll();
    if (step.bytes.isEmpty() && !channelEnded(channel)) {
        worker.awaitActivity(session, wait);
        takeAll();
    }
    // A step cut short at its size may leave output behind the end.
    step.ended = step.bytes.size() < maxStepBytes && channelEnded(channel);
    return step;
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
