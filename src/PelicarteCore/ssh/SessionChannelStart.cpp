#include "PelicarteCore/ssh/SessionChannelStart.h"

#include "PelicarteCore/ssh/SSHConnection.h"

#include <QString>

#include <stdexcept>
#include <utility>

namespace pelicarte {

namespace {

using ChannelHandle = std::shared_ptr<ssh_channel_struct>;
using Requests = std::vector<SessionChannelRequest>;

// How long one step waits for the server when it has nothing yet; a job queued meanwhile ends
// the wait at once.
constexpr std::chrono::milliseconds stepWait{100};

bool linkUp(ssh_session session) {
    return ssh_is_connected(session) &&
           (ssh_get_status(session) & (SSH_CLOSED | SSH_CLOSED_ERROR)) == 0;
}

// Runs on the worker: goes on with the channel's opening and requests without blocking on the
// server's answers. It gives the session back, false, as soon as another job is queued or when a
// step's wait passes with an answer still awaited, so that input and terminal reads run on the
// session meanwhile.
bool startStep(SSHSessionWorker& worker, ssh_session session, const ChannelHandle& channel,
               const Requests& requests, std::size_t& answered) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + stepWait;
    for (;;) {
        const ssh_channel live = SSHSessionWorker::live(channel);
        if (!live)
            throw std::runtime_error("the connection was closed");
        // The whole run of a quick command can pass while other jobs read the session: its end
        // came, and its output and exit status wait in the channel.
        if (ssh_channel_is_eof(live))
            return true;
        ssh_set_blocking(session, 0);
        const bool wasOpen = ssh_channel_is_open(live);
        int result = wasOpen ? SSH_OK : SSHSessionWorker::openSessionStep(channel);
        while (result == SSH_OK && answered < requests.size())
            if ((result = requests[answered](live)) == SSH_OK)
                ++answered;
        ssh_set_blocking(session, 1);
        if (result == SSH_ERROR && !wasOpen && !ssh_channel_is_open(live) && linkUp(session))
            throw SSHConnection::channelRefused(QString::fromUtf8(ssh_get_error(session)));
        if (result == SSH_ERROR)
            throw std::runtime_error(ssh_get_error(session));
        if (result == SSH_OK)
            return true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0 || !worker.awaitActivity(session, left))
            return false;
    }
}

} // namespace

QCoro::Task<ChannelHandle> startSessionChannel(std::shared_ptr<SSHSessionWorker> worker,
                                               Requests requests,
                                               std::chrono::steady_clock::time_point by,
                                               CancellationToken cancellation) {
    const auto progress = std::make_shared<std::size_t>(0);
    const auto shared = std::make_shared<const Requests>(std::move(requests));
    auto making = worker->run([owner = worker.get(), shared, progress](ssh_session session) {
        ssh_channel raw = ssh_channel_new(session);
        if (!raw)
            throw std::runtime_error(ssh_get_error(session));
        auto owned = owner->adoptChannel(raw);
        return std::pair{owned, startStep(*owner, session, owned, *shared, *progress)};
    });
    const auto [channel, startedAtOnce] = co_await std::move(making);
    for (bool started = startedAtOnce; !started;) {
        cancellation.throwIfCancelled();
        if (std::chrono::steady_clock::now() > by)
            throw std::runtime_error("the server did not start the command in time");
        auto starting = worker->run(
            [channel, owner = worker.get(), shared, progress](ssh_session session) {
                return startStep(*owner, session, channel, *shared, *progress);
            },
            SSHSessionWorker::JobKind::reader);
        started = co_await std::move(starting);
    }
    co_return channel;
}

} // namespace pelicarte
