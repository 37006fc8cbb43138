#pragma once

#include "PelicarteCore/ssh/SSHSessionWorker.h"

#include <QByteArray>

#include <chrono>
#include <memory>

namespace pelicarte {

// A read of a command's session channel on an in-process connection, step by step: what has come
// of both streams, standard error merged.
struct InProcessCommandRead {
    QByteArray bytes;
    // The server sent the channel's end, or closed it.
    bool ended = false;

    // How long one step waits for the server when it has nothing yet; a job queued meanwhile
    // ends the wait at once.
    static constexpr std::chrono::milliseconds stepWait{100};
    // The most one read holds.
    static constexpr qsizetype maxStepBytes = 1 << 20;

    // Runs on the worker: adds what is there to the read, waiting up to `wait` when nothing is,
    // and takes no more once it holds maxStepBytes. A channel the server closed simply ends; a
    // library error throws.
    void step(SSHSessionWorker& worker, ssh_session session, ssh_channel channel,
              std::chrono::milliseconds wait);
    // Runs on the worker: the channel, unless closing the connection has freed it
    // (SSHConnection::closedUnderTheCommand).
    static ssh_channel liveChannel(const std::shared_ptr<ssh_channel_struct>& channel);
    static bool channelEnded(ssh_channel channel);
};

} // namespace pelicarte
