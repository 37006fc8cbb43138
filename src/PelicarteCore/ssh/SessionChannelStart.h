#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/ssh/SSHSessionWorker.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace pelicarte {

// One request of a session channel's start, made again while it answers SSH_AGAIN (libssh takes
// a pending request up where it left off).
using SessionChannelRequest = std::function<int(ssh_channel)>;

// Opens a session channel on the worker's session and makes its requests in turn (a PTY and a
// shell, or a command), each once the server answered the one before, in short steps that leave
// the session to its other jobs meanwhile. A channel whose end came already counts as started.
// Throws SSHConnection::channelRefused when the server refuses the channel on a live link, a
// library error when a request fails, CancellationError once the token is cancelled, and gives up
// once `by` passes. A channel given up on before the server answered is closed once it does.
QCoro::Task<std::shared_ptr<ssh_channel_struct>>
startSessionChannel(std::shared_ptr<SSHSessionWorker> worker,
                    std::vector<SessionChannelRequest> requests,
                    std::chrono::steady_clock::time_point by, CancellationToken cancellation);

} // namespace pelicarte
