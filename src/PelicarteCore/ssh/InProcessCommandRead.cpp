#include "PelicarteCore/ssh/InProcessCommandRead.h"

#include "PelicarteCore/ssh/ChannelStreamsRead.h"
#include "PelicarteCore/ssh/SSHConnection.h"

#include <stdexcept>

namespace pelicarte {

void InProcessCommandRead::step(SSHSessionWorker& worker, ssh_session session, ssh_channel channel,
                                std::chrono::milliseconds wait) {
    char buffer[16384];
    const auto read = [&](int stream) {
        if (bytes.size() >= maxStepBytes || ssh_channel_is_closed(channel))
            return 0;
        const int count = ssh_channel_read_nonblocking(channel, buffer, sizeof buffer, stream);
        if (count == SSH_ERROR && !ssh_channel_is_closed(channel))
            throw std::runtime_error(ssh_get_error(session));
        return count;
    };
    const auto take = [&](int count) {
        bytes.append(buffer, count);
        return bytes.size() < maxStepBytes;
    };
    const auto takeAll = [&] { readChannelStreams(read, take); };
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
