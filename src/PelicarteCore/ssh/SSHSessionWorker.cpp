#include "PelicarteCore/ssh/SSHSessionWorker.h"

#include <openssl/crypto.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

namespace pelicarte {

struct SSHSessionWorker::LiveLoops {
    std::mutex lock;
    std::condition_variable ended;
    std::vector<std::weak_ptr<Queue>> queues;
    int running = 0;
};

SSHSessionWorker::Queue::Queue() : wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SSHSessionWorker::Queue::~Queue() {
    if (wakeFd >= 0)
        ::close(wakeFd);
}

SSHSessionWorker::SSHSessionWorker(SshSessionHandle session) : m_queue(std::make_shared<Queue>()) {
    m_queue->session = std::move(session);
    enrol(m_queue);
    m_thread = std::thread([queue = m_queue] { loop(queue); });
}

// Never freed: the exit handler reads it after every static object may be gone.
SSHSessionWorker::LiveLoops& SSHSessionWorker::liveLoops() {
    static auto* const loops = new LiveLoops;
    return *loops;
}

void SSHSessionWorker::enrol(const std::shared_ptr<Queue>& queue) {
    // The crypto library registers its clean-up when first set up; setting it up here first
    // makes this handler run before that clean-up (exit handlers run last registered first), so
    // no worker still reading a channel calls into torn-down crypto state.
    static const bool registered = [] {
        constexpr auto setUp = OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS;
        return OPENSSL_init_crypto(setUp, nullptr) == 1 && std::atexit(stopEveryLoopAtExit) == 0;
    }();
    (void)registered;
    auto& loops = liveLoops();
    const std::lock_guard guard(loops.lock);
    std::erase_if(loops.queues, [](const auto& weak) { return weak.expired(); });
    loops.queues.push_back(queue);
    ++loops.running;
}

// Lets each thread finish its queued jobs and free its session, waiting a bounded time: jobs are
// short libssh calls, and nothing re-queues once stopping.
void SSHSessionWorker::stopEveryLoopAtExit() {
    auto& loops = liveLoops();
    std::unique_lock guard(loops.lock);
    for (const auto& weak : loops.queues) {
        if (const auto queue = weak.lock()) {
            {
                const std::lock_guard queueGuard(queue->lock);
                queue->stopping = true;
            }
            queue->wake.notify_one();
        }
    }
    loops.ended.wait_for(guard, std::chrono::seconds(2), [&] { return loops.running == 0; });
}

SSHSessionWorker::~SSHSessionWorker() {
    {
        const std::lock_guard guard(m_queue->lock);
        m_queue->stopping = true;
    }
    m_queue->wake.notify_one();
    if (std::this_thread::get_id() == m_thread.get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void SSHSessionWorker::post(Job job, JobKind kind) {
    bool ring = false;
    {
        const std::lock_guard guard(m_queue->lock);
        if (m_queue->stopping)
            return;
        enqueue(m_queue->jobs, {std::move(job), kind});
        if (kind != JobKind::reader) {
            ++m_queue->wakingJobs;
            ring = m_queue->awaiting;
        }
    }
    m_queue->wake.notify_one();
    if (ring) {
        const std::uint64_t one = 1;
        // A full counter already rings; nothing else can fail on an eventfd.
        (void)!::write(m_queue->wakeFd, &one, sizeof one);
    }
}

// Input goes behind earlier input and behind a job it has overtaken often enough, ahead of every
// other job; the rest go last.
void SSHSessionWorker::enqueue(std::deque<Queued>& jobs, Queued queued) {
    auto at = jobs.end();
    if (queued.kind == JobKind::input) {
        const auto mustPrecede = [&](const Queued& earlier) {
            return earlier.kind == JobKind::input || earlier.overtaken >= maxOvertakes;
        };
        while (at != jobs.begin() && !mustPrecede(*std::prev(at)))
            --at;
        for (auto overtaken = at; overtaken != jobs.end(); ++overtaken)
            ++overtaken->overtaken;
    }
    jobs.insert(at, std::move(queued));
}

void SSHSessionWorker::awaitActivity(ssh_session session, std::chrono::milliseconds limit) {
    Queue& queue = *m_queue;
    {
        const std::lock_guard guard(queue.lock);
        if (queue.wakingJobs > 0 || queue.stopping || queue.wakeFd < 0)
            return;
        queue.awaiting = true;
    }
    pollfd watched[2] = {{ssh_get_fd(session), POLLIN, 0}, {queue.wakeFd, POLLIN, 0}};
    ::poll(watched, 2, int(limit.count()));
    {
        const std::lock_guard guard(queue.lock);
        queue.awaiting = false;
    }
    std::uint64_t rung = 0;
    (void)!::read(queue.wakeFd, &rung, sizeof rung);
}

QCoro::Task<void> SSHSessionWorker::disconnect() {
    auto disconnecting = run([queue = m_queue](ssh_session session) {
        ssh_disconnect(session);
        queue->disconnected = true;
    });
    co_await std::move(disconnecting);
}

void SSHSessionWorker::abandonLink() {
    const std::lock_guard guard(m_queue->lock);
    if (m_queue->socket >= 0)
        ::shutdown(m_queue->socket, SHUT_RD);
}

std::shared_ptr<ssh_channel_struct> SSHSessionWorker::adoptChannel(ssh_channel channel) {
    return {channel, ChannelRelease{weak_from_this(), m_queue}};
}

ssh_channel SSHSessionWorker::live(const std::shared_ptr<ssh_channel_struct>& channel) {
    const auto* release = std::get_deleter<ChannelRelease>(channel);
    return release && !release->queue->disconnected ? channel.get() : nullptr;
}

void SSHSessionWorker::ChannelRelease::operator()(ssh_channel channel) const {
    if (const auto alive = worker.lock())
        alive->post([channel, queue = queue](ssh_session) {
            if (!queue->disconnected)
                ssh_channel_free(channel);
        });
}

// Runs on the worker after each job: the first job that leaves the session connected made its
// socket.
void SSHSessionWorker::keepSocket(Queue& queue) {
    if (queue.disconnected || !ssh_is_connected(queue.session.get()))
        return;
    const std::lock_guard guard(queue.lock);
    if (queue.socket < 0)
        queue.socket = ::fcntl(ssh_get_fd(queue.session.get()), F_DUPFD_CLOEXEC, 0);
}

// Runs the jobs in queue order; once stopping, finishes the queued ones, then frees the session.
void SSHSessionWorker::loop(const std::shared_ptr<Queue>& queue) {
    for (;;) {
        Job job;
        {
            std::unique_lock guard(queue->lock);
            queue->wake.wait(guard, [&] { return queue->stopping || !queue->jobs.empty(); });
            if (queue->jobs.empty())
                break;
            Queued& next = queue->jobs.front();
            job = std::move(next.job);
            if (next.kind != JobKind::reader)
                --queue->wakingJobs;
            queue->jobs.pop_front();
        }
        job(queue->session.get());
        keepSocket(*queue);
    }
    queue->session.reset();
    {
        const std::lock_guard guard(queue->lock);
        if (queue->socket >= 0)
            ::close(std::exchange(queue->socket, -1));
    }
    // Frees this thread's crypto state now, not in its exit after the process may have cleaned
    // the library up.
    OPENSSL_thread_stop();
    auto& loops = liveLoops();
    {
        const std::lock_guard guard(loops.lock);
        --loops.running;
    }
    loops.ended.notify_all();
}

} // namespace pelicarte
