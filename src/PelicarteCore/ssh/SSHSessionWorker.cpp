#include "PelicarteCore/ssh/SSHSessionWorker.h"

#include <openssl/crypto.h>

#include <QScopeGuard>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

namespace pelicarte {

namespace {

bool isReader(SSHSessionWorker::JobKind kind) {
    return kind == SSHSessionWorker::JobKind::reader ||
           kind == SSHSessionWorker::JobKind::terminalReader;
}

bool wakes(SSHSessionWorker::JobKind kind, SSHSessionWorker::WakeOn wakeOn) {
    return !isReader(kind) && (wakeOn == SSHSessionWorker::WakeOn::anyButReaders ||
                               kind == SSHSessionWorker::JobKind::input);
}

} // namespace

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

void SSHSessionWorker::Queue::stop() {
    {
        const std::lock_guard guard(lock);
        stopping = true;
    }
    wake.notify_one();
    // Ends a reader's sleep, which would otherwise hold the stop for its whole wait.
    ringWake();
}

void SSHSessionWorker::Queue::ringWake() const {
    const std::uint64_t one = 1;
    // A full counter already rings; nothing else can fail on an eventfd.
    (void)!::write(wakeFd, &one, sizeof one);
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
        if (const auto queue = weak.lock())
            queue->stop();
    }
    loops.ended.wait_for(guard, std::chrono::seconds(2), [&] { return loops.running == 0; });
}

SSHSessionWorker::~SSHSessionWorker() {
    m_queue->stop();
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
        enqueue(*m_queue, {std::move(job), kind});
        ++m_queue->posts;
        ring = m_queue->awaitingAny || (m_queue->awaiting && wakes(kind, *m_queue->awaiting));
    }
    m_queue->wake.notify_one();
    if (ring)
        m_queue->ringWake();
}

bool SSHSessionWorker::runHereIfIdle(const std::function<bool(ssh_session)>& job) {
    Queue& queue = *m_queue;
    {
        const std::lock_guard guard(queue.lock);
        // With nothing queued, the sleeper is the only reader: rung, it reads what the job brings
        // at once. Queued jobs keep their turn, and queued input its order.
        const bool sleeping = queue.awaitingAny || queue.awaiting;
        if (!sleeping || !queue.jobs.empty() || queue.stopping || queue.wakeFd < 0)
            return false;
    }
    std::unique_lock session(queue.sessionLock, std::try_to_lock);
    if (!session.owns_lock())
        return false;
    const auto ringAfter = qScopeGuard([&] {
        noteLink(queue);
        session.unlock();
        queue.ringWake();
    });
    return job(queue.session.get());
}

// Input goes ahead of the other jobs and takes the queued terminal readers along behind it, so a
// key's echo is read before them; a terminal reader queued while input is goes there too. The
// rest go last.
void SSHSessionWorker::enqueue(Queue& queue, Queued queued) {
    std::deque<Queued>& jobs = queue.jobs;
    const JobKind kind = queued.kind;
    jobs.push_back(std::move(queued));
    if (kind == JobKind::input || (kind == JobKind::terminalReader && queue.inputJobs > 0))
        moveAhead(jobs, jobs.size() - 1);
    if (kind == JobKind::input) {
        for (std::size_t index = 0; index < jobs.size(); ++index)
            if (jobs[index].kind == JobKind::terminalReader)
                moveAhead(jobs, index);
        ++queue.inputJobs;
    }
    if (!isReader(kind))
        ++queue.wakingJobs;
    if (kind == JobKind::reader)
        ++queue.commandReaders;
}

// Moves the job up behind the last input before it, or behind a job overtaken often enough.
void SSHSessionWorker::moveAhead(std::deque<Queued>& jobs, std::size_t index) {
    std::size_t to = index;
    while (to > 0 && jobs[to - 1].kind != JobKind::input && jobs[to - 1].overtaken < maxOvertakes)
        --to;
    for (std::size_t overtaken = to; overtaken < index; ++overtaken)
        ++jobs[overtaken].overtaken;
    const auto first = jobs.begin() + std::ptrdiff_t(to);
    const auto moved = jobs.begin() + std::ptrdiff_t(index);
    std::rotate(first, moved, std::next(moved));
}

bool SSHSessionWorker::awaitActivity(ssh_session session, std::chrono::milliseconds limit,
                                     WakeOn wakeOn) {
    Queue& queue = *m_queue;
    {
        const std::lock_guard guard(queue.lock);
        const int waking = wakeOn == WakeOn::input ? queue.inputJobs : queue.wakingJobs;
        if (waking > 0 || queue.stopping || queue.wakeFd < 0)
            return false;
        queue.awaiting = wakeOn;
    }
    return pollSession(session, limit);
}

bool SSHSessionWorker::awaitActivityWhileIdle(ssh_session session) {
    Queue& queue = *m_queue;
    if (anyChannelHoldsInput(queue))
        return false;
    {
        const std::lock_guard guard(queue.lock);
        if (queue.wakingJobs > 0 || queue.commandReaders > 0 ||
            queue.posts != queue.postsBeforeRunningJob || queue.stopping || queue.wakeFd < 0)
            return false;
        queue.awaitingAny = true;
    }
    return pollSession(session, idleWaitCap);
}

// What a reader's read took off the socket for another channel (bytes, or its end) waits in
// that channel, where the socket no longer shows it.
bool SSHSessionWorker::anyChannelHoldsInput(Queue& queue) {
    std::erase_if(queue.channels, [](const auto& weak) { return weak.expired(); });
    if (queue.disconnected)
        return false;
    return std::any_of(queue.channels.begin(), queue.channels.end(), [](const auto& weak) {
        const auto channel = weak.lock();
        return channel && !ssh_channel_is_closed(channel.get()) &&
               (ssh_channel_poll(channel.get(), 0) != 0 || ssh_channel_poll(channel.get(), 1) > 0);
    });
}

bool SSHSessionWorker::pollSession(ssh_session session, std::chrono::milliseconds limit) {
    Queue& queue = *m_queue;
    pollfd watched[2] = {{ssh_get_fd(session), POLLIN, 0}, {queue.wakeFd, POLLIN, 0}};
    // A caller may make its own short calls meanwhile (runHereIfIdle).
    queue.sessionLock.unlock();
    const bool readable = ::poll(watched, 2, int(limit.count())) > 0 && watched[0].revents != 0;
    {
        const std::lock_guard guard(queue.lock);
        queue.awaiting.reset();
        queue.awaitingAny = false;
    }
    queue.sessionLock.lock();
    std::uint64_t rung = 0;
    (void)!::read(queue.wakeFd, &rung, sizeof rung);
    return readable;
}

// The socket's hang-up shows a link the server or the path closed before any job has run on it.
bool SSHSessionWorker::linkLost() const {
    if (m_queue->linkLost)
        return true;
    const std::lock_guard guard(m_queue->lock);
    if (m_queue->socket < 0)
        return false;
    pollfd watched{m_queue->socket, POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

std::uint64_t SSHSessionWorker::completedJobs() const {
    return m_queue->completedJobs.load(std::memory_order_relaxed);
}

QCoro::Task<void> SSHSessionWorker::disconnect() {
    auto disconnecting = run([queue = m_queue](ssh_session session) {
        ssh_disconnect(session);
        queue->disconnected = true;
        queue->unanswered.clear();
        queue->unansweredCount = 0;
        // The copy of the socket kept for abandonLink would hold the link open until the worker
        // goes: the server sees its end now, even where the disconnect message never reached it.
        const std::lock_guard guard(queue->lock);
        if (queue->socket >= 0)
            ::shutdown(queue->socket, SHUT_RDWR);
    });
    co_await std::move(disconnecting);
}

void SSHSessionWorker::abandonLink() {
    m_queue->linkLost = true;
    const std::lock_guard guard(m_queue->lock);
    if (m_queue->socket >= 0)
        ::shutdown(m_queue->socket, SHUT_RD);
}

std::shared_ptr<ssh_channel_struct> SSHSessionWorker::adoptChannel(ssh_channel channel) {
    std::shared_ptr<ssh_channel_struct> owned{channel, ChannelRelease{weak_from_this(), m_queue}};
    m_queue->channels.push_back(owned);
    return owned;
}

ssh_channel SSHSessionWorker::live(const std::shared_ptr<ssh_channel_struct>& channel) {
    const auto* release = std::get_deleter<ChannelRelease>(channel);
    return release && !release->queue->disconnected ? channel.get() : nullptr;
}

void SSHSessionWorker::ChannelRelease::operator()(ssh_channel channel) const {
    if (const auto alive = worker.lock())
        alive->post(
            [channel, queue = queue, opening = opening, worker = worker](ssh_session session) {
                if (queue->disconnected)
                    return;
                if (!opening) {
                    ssh_channel_free(channel);
                    return;
                }
                queue->unanswered.push_back(channel);
                ++queue->unansweredCount;
                if (!std::exchange(queue->awaitingAnswers, true))
                    awaitAnswers(worker, queue, session);
            });
}

int SSHSessionWorker::openSessionStep(const std::shared_ptr<ssh_channel_struct>& channel) {
    const int answer = ssh_channel_open_session(channel.get());
    if (auto* release = std::get_deleter<ChannelRelease>(channel))
        release->opening = answer == SSH_AGAIN;
    return answer;
}

std::size_t SSHSessionWorker::unansweredChannels() const {
    return m_queue->unansweredCount;
}

void SSHSessionWorker::settleUnanswered(Queue& queue, ssh_session session) {
    const bool up = ssh_is_connected(session) && !queue.linkLost;
    std::erase_if(queue.unanswered, [&](ssh_channel channel) {
        int answer = SSH_ERROR;
        if (up) {
            ssh_set_blocking(session, 0);
            answer = ssh_channel_open_session(channel);
            ssh_set_blocking(session, 1);
        }
        if (answer == SSH_AGAIN)
            return false;
        if (answer == SSH_OK)
            ssh_channel_close(channel);
        ssh_channel_free(channel);
        return true;
    });
    queue.unansweredCount = queue.unanswered.size();
}

// Runs as a job while unanswered channels are left: on a session no other job reads, their
// answers would wait in the socket.
void SSHSessionWorker::awaitAnswers(const std::weak_ptr<SSHSessionWorker>& worker,
                                    const std::shared_ptr<Queue>& queue, ssh_session session) {
    settleUnanswered(*queue, session);
    const auto alive = worker.lock();
    if (alive && !queue->unanswered.empty()) {
        alive->awaitActivityWhileIdle(session);
        settleUnanswered(*queue, session);
    }
    if (!alive || queue->unanswered.empty()) {
        queue->awaitingAnswers = false;
        return;
    }
    alive->post([worker, queue](ssh_session next) { awaitAnswers(worker, queue, next); },
                JobKind::terminalReader);
}

// Runs on the worker after each job: the first job that leaves the session connected made its
// socket; a job that leaves a connected session ended lost its link.
void SSHSessionWorker::noteLink(Queue& queue) {
    ssh_session session = queue.session.get();
    const bool up = !queue.disconnected && ssh_is_connected(session) &&
                    (ssh_get_status(session) & (SSH_CLOSED | SSH_CLOSED_ERROR)) == 0;
    const std::lock_guard guard(queue.lock);
    if (up && queue.socket < 0)
        queue.socket = ::fcntl(ssh_get_fd(session), F_DUPFD_CLOEXEC, 0);
    else if (!up && queue.socket >= 0)
        queue.linkLost = true;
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
            if (!isReader(next.kind))
                --queue->wakingJobs;
            if (next.kind == JobKind::input)
                --queue->inputJobs;
            if (next.kind == JobKind::reader)
                --queue->commandReaders;
            queue->jobs.pop_front();
            queue->postsBeforeRunningJob = queue->posts;
        }
        const std::lock_guard running(queue->sessionLock);
        job(queue->session.get());
        queue->completedJobs.fetch_add(1, std::memory_order_relaxed);
        noteLink(*queue);
        // What the job read may hold the answer to a channel let go unanswered.
        if (!queue->unanswered.empty() && !queue->disconnected)
            settleUnanswered(*queue, queue->session.get());
    }
    {
        const std::lock_guard running(queue->sessionLock);
        // A channel's release holds the queue and the queue its channels' control blocks, which
        // keep that release: the queue and its eventfd would never go.
        queue->channels.clear();
        queue->unanswered.clear();
        queue->session.reset();
    }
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
