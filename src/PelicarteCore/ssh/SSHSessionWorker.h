#pragma once

#include "PelicarteCore/concurrency/CrossThreadResult.h"
#include "PelicarteCore/concurrency/OutsideWaits.h"
#include "PelicarteCore/ssh/LibsshHandles.h"

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace pelicarte {

// The thread that makes the libssh calls of one session, one at a time (a libssh session is not
// thread-safe). Callers await each job from their own thread and resume there; a short job may
// run on its caller's thread while the worker sleeps in a reader's wait. Jobs should be short
// (read with small time-outs and come back) so that the commands, channels and probes sharing a
// session interleave.
class SSHSessionWorker : public std::enable_shared_from_this<SSHSessionWorker> {
public:
    using Job = std::function<void(ssh_session)>;
    // A reader comes back again and again to look for output; only other jobs end its wait in
    // awaitActivity, so two readers never wake each other in turn. Input (a terminal's writes and
    // resizes, in the order they came) runs before queued ordinary jobs and readers, so that
    // typing never waits behind the commands, probes and reads sharing the session. A terminal's
    // reader is a reader that follows input ahead of the other jobs while input is queued, so the
    // echo of a key is read as soon as the key is written.
    enum class JobKind { ordinary, reader, input, terminalReader };
    // How many jobs may overtake one queued job, so that a stream of input, a paste say, never
    // holds the other jobs back for long.
    static constexpr int maxOvertakes = 16;
    // What ends a wait in awaitActivity besides bytes on the session's socket: any queued job
    // but a reader, or only queued input (for a terminal's reader awaiting its echo).
    enum class WakeOn { anyButReaders, input };
    // The longest a reader sleeps on a quiet session before it looks again.
    static constexpr std::chrono::milliseconds idleWaitCap{5000};

    // Owns the session from here on; it is freed on the worker thread after the last job.
    explicit SSHSessionWorker(SshSessionHandle session);
    ~SSHSessionWorker();
    SSHSessionWorker(const SSHSessionWorker&) = delete;
    SSHSessionWorker& operator=(const SSHSessionWorker&) = delete;

    // Runs the job on the worker and resumes the caller with its result or exception. Make the
    // task first and then co_await it: GCC 12 destroys the argument temporaries of a co_await
    // expression twice.
    template <typename Function>
    QCoro::Task<std::invoke_result_t<Function, ssh_session>> run(Function job,
                                                                 JobKind kind = JobKind::ordinary) {
        using Result = std::invoke_result_t<Function, ssh_session>;
        auto result = std::make_shared<CrossThreadResult<Result>>();
        post(
            [result, job = std::move(job)](ssh_session session) mutable {
                try {
                    if constexpr (std::is_void_v<Result>) {
                        job(session);
                        result->deliverValue();
                    } else {
                        result->deliverValue(job(session));
                    }
                } catch (...) {
                    result->deliverError(std::current_exception());
                }
            },
            kind);
        const OutsideWaits::Scope waiting;
        co_return co_await result->value();
    }

    // Queues a job nobody awaits. Jobs posted after shutdown are dropped.
    void post(Job job, JobKind kind = JobKind::ordinary);

    // From another thread: while the worker sleeps in a reader's wait with no job queued, runs
    // the job here at once, sparing it the worker's wake-up, and then rings the sleeping reader, so
    // that it looks at what the job may have read off the socket. True when the job ran and
    // answered true; false, with nothing run, while the worker is busy. The job's exceptions
    // reach the caller.
    bool runHereIfIdle(const std::function<bool(ssh_session)>& job);

    // From inside a job: waits at most limit until the session's socket has bytes to read or a
    // job that wakeOn names is queued, so a reader that found nothing yields to a keystroke at
    // once instead of holding the session for its whole wait. True when the socket has bytes.
    bool awaitActivity(ssh_session session, std::chrono::milliseconds limit,
                       WakeOn wakeOn = WakeOn::anyButReaders);
    // From inside a reader that found nothing: sleeps until the socket has bytes or any job is
    // queued (a reader too), at most idleWaitCap. Returns at once while another job but a reader
    // or a command's reader is queued, or a channel of the session holds bytes not yet read, so
    // that its reader runs.
    bool awaitActivityWhileIdle(ssh_session session);

    // Whether the session's link ended after it was up: abandoned, failed, disconnected, or closed
    // by the other end. Any thread.
    bool linkLost() const;

    // How many jobs the worker has run: a quiet session runs almost none.
    std::uint64_t completedJobs() const;

    // Disconnects the session. libssh frees every channel of a session it disconnects, so
    // channels released later are not freed again.
    QCoro::Task<void> disconnect();

    // For a link declared dead: ends the reading of the session's socket, so that the job
    // blocked on the silent link, and every one queued behind it, fails at once instead of
    // holding its caller until the library's own time-out.
    void abandonLink();

    // From inside a job: owns a channel it made; the last owner frees it on the worker thread. The
    // session frees any channel left once it is gone.
    std::shared_ptr<ssh_channel_struct> adoptChannel(ssh_channel channel);

    // From inside a job: the adopted channel, or null once a disconnect has freed it. Every job
    // reaches its channel through this, since its owners outlive the disconnect.
    static ssh_channel live(const std::shared_ptr<ssh_channel_struct>& channel);

    // From inside a job, with the session not blocking: one step of opening the adopted channel's
    // session, as ssh_channel_open_session. A channel let go while the server has not answered its
    // opening is kept until the answer and then closed: freed unanswered, it would hold one of the
    // server's sessions for as long as the connection lasts.
    static int openSessionStep(const std::shared_ptr<ssh_channel_struct>& channel);

    // Channels let go before the server answered their opening, not closed yet. Any thread.
    std::size_t unansweredChannels() const;

private:
    struct Queue;
    struct Queued {
        Job job;
        JobKind kind;
        // Jobs placed ahead of this one since it was queued.
        int overtaken = 0;
    };
    // The deleter of adopted channels; it knows whether their session still holds them.
    struct ChannelRelease {
        std::weak_ptr<SSHSessionWorker> worker;
        std::shared_ptr<Queue> queue;
        // Whether the server has yet to answer the channel's opening; a job's.
        bool opening = false;
        void operator()(ssh_channel channel) const;
    };

    // Shared with the thread, which may outlive this object when the last owner was a job.
    struct Queue {
        Queue();
        ~Queue();
        Queue(const Queue&) = delete;
        Queue& operator=(const Queue&) = delete;
        // Lets the thread finish the queued jobs and end.
        void stop();
        void ringWake() const;

        std::mutex lock;
        // Held by whichever thread makes the session's libssh calls: the worker while a job runs,
        // except in a reader's wait, or a caller in runHereIfIdle.
        std::mutex sessionLock;
        std::condition_variable wake;
        std::deque<Queued> jobs;
        // Queued jobs that are not readers, and those of them that are input.
        int wakingJobs = 0;
        int inputJobs = 0;
        // Queued readers of commands: what one of them waits for may already sit in its channel,
        // read off the socket by another reader, where neither the socket nor a poll shows it.
        int commandReaders = 0;
        bool stopping = false;
        // What ends the wait of a job inside awaitActivity: such a job rings wakeFd. A reader's
        // idle wait is ended by any job.
        std::optional<WakeOn> awaiting;
        bool awaitingAny = false;
        // Jobs posted so far, and as many when the running job began: a reader queued by another
        // thread while a job runs has rung no one yet.
        std::uint64_t posts = 0;
        std::uint64_t postsBeforeRunningJob = 0;
        // An eventfd, open for the queue's life.
        const int wakeFd;
        SshSessionHandle session;
        bool disconnected = false; // under sessionLock
        // A duplicate of the session's socket once connected, under lock: unlike the session's
        // own descriptor it is never closed and reused while another thread may shut it down.
        int socket = -1;
        // Every channel adopted; under sessionLock.
        std::vector<std::weak_ptr<ssh_channel_struct>> channels;
        // Channels let go while their opening awaits the server's answer, under sessionLock, and
        // their count for any thread.
        std::vector<ssh_channel> unanswered;
        std::atomic<std::size_t> unansweredCount = 0;
        // Whether a job waits for their answers on a session nothing else reads.
        bool awaitingAnswers = false;
        std::atomic<std::uint64_t> completedJobs = 0;
        std::atomic<bool> linkLost = false;
    };
    // Every worker thread still running, so that the process's exit can stop them first.
    struct LiveLoops;
    static LiveLoops& liveLoops();
    static void enrol(const std::shared_ptr<Queue>& queue);
    static void stopEveryLoopAtExit();
    static void loop(const std::shared_ptr<Queue>& queue);
    static void noteLink(Queue& queue);
    static void enqueue(Queue& queue, Queued queued);
    static void moveAhead(std::deque<Queued>& jobs, std::size_t index);
    static bool anyChannelHoldsInput(Queue& queue);
    // Closes the unanswered channels the server has answered since, and frees those it refused.
    static void settleUnanswered(Queue& queue, ssh_session session);
    static void awaitAnswers(const std::weak_ptr<SSHSessionWorker>& worker,
                             const std::shared_ptr<Queue>& queue, ssh_session session);
    bool pollSession(ssh_session session, std::chrono::milliseconds limit);

    std::shared_ptr<Queue> m_queue;
    std::thread m_thread;
};

} // namespace pelicarte
