#pragma once

#include "PelicarteCore/concurrency/CrossThreadResult.h"
#include "PelicarteCore/concurrency/OutsideWaits.h"
#include "PelicarteCore/ssh/LibsshHandles.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace pelicarte {

// The one thread that makes every libssh call of one session, one at a time (a libssh session is
// not thread-safe). Callers await each job from their own thread and resume there. Jobs should be
// short (read with small time-outs and come back) so that the commands, channels and probes
// sharing a session interleave.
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

    // From inside a job: waits at most limit until the session's socket has bytes to read or a
    // job that wakeOn names is queued, so a reader that found nothing yields to a keystroke at
    // once instead of holding the session for its whole wait. True when the socket has bytes.
    bool awaitActivity(ssh_session session, std::chrono::milliseconds limit,
                       WakeOn wakeOn = WakeOn::anyButReaders);

    // Disconnects the session. libssh frees every channel of a session it disconnects, so
    // channels released later are not freed again.
    QCoro::Task<void> disconnect();

    // For a link declared dead: ends the reading of the session's socket, so that the job
    // blocked on the silent link, and every one queued behind it, fails at once instead of
    // holding its caller until the library's own time-out.
    void abandonLink();

    // Owns a channel made by a job; the last owner frees it on the worker thread. The session
    // frees any channel left once it is gone.
    std::shared_ptr<ssh_channel_struct> adoptChannel(ssh_channel channel);

    // From inside a job: the adopted channel, or null once a disconnect has freed it. Every job
    // reaches its channel through this, since its owners outlive the disconnect.
    static ssh_channel live(const std::shared_ptr<ssh_channel_struct>& channel);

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
        std::shared_ptr<const Queue> queue;
        void operator()(ssh_channel channel) const;
    };

    // Shared with the thread, which may outlive this object when the last owner was a job.
    struct Queue {
        Queue();
        ~Queue();
        Queue(const Queue&) = delete;
        Queue& operator=(const Queue&) = delete;

        std::mutex lock;
        std::condition_variable wake;
        std::deque<Queued> jobs;
        // Queued jobs that are not readers, and those of them that are input.
        int wakingJobs = 0;
        int inputJobs = 0;
        bool stopping = false;
        // What ends the wait of a job inside awaitActivity: such a job rings wakeFd.
        std::optional<WakeOn> awaiting;
        // An eventfd, open for the queue's life.
        const int wakeFd;
        SshSessionHandle session;
        bool disconnected = false; // worker thread only
        // A duplicate of the session's socket once connected, under lock: unlike the session's
        // own descriptor it is never closed and reused while another thread may shut it down.
        int socket = -1;
    };
    // Every worker thread still running, so that the process's exit can stop them first.
    struct LiveLoops;
    static LiveLoops& liveLoops();
    static void enrol(const std::shared_ptr<Queue>& queue);
    static void stopEveryLoopAtExit();
    static void loop(const std::shared_ptr<Queue>& queue);
    static void keepSocket(Queue& queue);
    static void enqueue(Queue& queue, Queued queued);
    static void moveAhead(std::deque<Queued>& jobs, std::size_t index);

    std::shared_ptr<Queue> m_queue;
    std::thread m_thread;
};

} // namespace pelicarte
