/*
 * Starts a child on a pseudo-terminal and moves bytes both ways through a channel object that two
 * threads share. The reader thread takes output and the exit status and either calls the delegate
 * directly or queues chunks for tasks run by the executor. The writer thread empties a queue that
 * sends fill. Each thread holds its own reference to the channel, so its descriptors stay open
 * until the last user is done. Closing swaps the channel out first, then stops and joins the
 * threads, and only then deals with the child.
 */
#include "Kestrix/engine/LocalProcess.h"

#include "Kestrix/engine/PseudoTerminalHelpers.h"
#include "Kestrix/engine/Terminal.h"
#include "Kestrix/engine/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>

namespace kestrix {

namespace {

// After the child exits, output still buffered in the terminal is read for at most this long
// before the exit is reported (a grandchild may keep the terminal open).
constexpr int exitDrainMilliseconds = 100;

// The bytes of one send, with the number that ties its queued and completed log lines together.
struct PendingWrite {
    std::vector<uint8_t> bytes;
    int number = 0;
};

int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits for an exited or terminated child on a thread of its own, so that it leaves no zombie.
void reapWhenExited(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

// One child's pseudo-terminal channel and exit watch, shared with its two threads.
struct LocalProcess::Channel {
    UniqueFd master;
    // Polled by both threads and never read, so a single write keeps it readable and wakes
    // whichever of them is in poll, now or later.
    UniqueFd wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    UniqueFd pidfd;
    pid_t pid = 0;
    std::atomic<bool> stopping{false};
    // Set by the reader once waitpid has collected the child; closing reads it to decide whether
    // the process id may still be used.
    std::atomic<bool> reaped{false};
    std::mutex writeLock;
    std::condition_variable writeReady;
    std::deque<PendingWrite> writes;
    std::thread reader;
    std::thread writer;

    void stop() {
        {
            // The flag changes under the lock so that the writer cannot test it, miss the change
            // and then sleep through the notification. The eventfd covers the threads that wait in
            // poll instead.
            const std::lock_guard guard(writeLock);
            stopping = true;
        }
        writeReady.notify_all();
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wake.get(), &one, sizeof one);
    }
};

LocalProcess::LocalProcess(LocalProcessDelegate* delegate, Executor dispatchQueue)
    : delegate_(delegate), dispatchQueue_(std::move(dispatchQueue)),
      self_(std::make_shared<LocalProcess*>(this)) {}

LocalProcess::~LocalProcess() {
    // Runs before any member is destroyed, so a thread joined here cannot reach a queue or lock
    // that is already gone.
    closeChannel();
}

void LocalProcess::startProcess(const std::string& executable, const std::vector<std::string>& args,
                                const std::optional<std::vector<std::string>>& environment,
                                const std::optional<std::string>& execName,
                                const std::optional<std::string>& currentDirectory) {
    if (running_) {
        return;
    }
    winsize size = delegate_ ? delegate_->getWindowSize() : winsize{};
    std::vector<std::string> argv{execName.value_or(executable)};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::optional<PseudoTerminalHelpers::ExecImage> image =
        PseudoTerminalHelpers::makeExecImage(
            executable, argv,
            environment.value_or(Terminal::getEnvironmentVariables("xterm-256color", true)),
            currentDirectory);
    if (!image) {
        return;
    }
    auto channel = std::make_shared<Channel>();
    // Checked before the fork, so a failure here leaves no child behind.
    if (!channel->wake) {
        return;
    }
    const std::optional<PseudoTerminalHelpers::Started> started =
        PseudoTerminalHelpers::fork(*image, size);
    if (!started) {
        return;
    }
    // A child that ended by itself leaves its channel and threads in place, so they are cleared
    // here. This has to come before the assignments below, because closing resets the running flag
    // and the descriptor.
    closeChannel();
    channel->master.reset(started->masterFd);
    channel->pid = started->pid;
    // glibc 2.36's <sys/pidfd.h> lacks C linkage; the system call is the same.
    channel->pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, started->pid, 0)));
    ::fcntl(started->masterFd, F_SETFL, ::fcntl(started->masterFd, F_GETFL) | O_NONBLOCK);
    running_ = true;
    childfd_ = started->masterFd;
    shellPid_ = started->pid;
    io_.store(channel);
    // The channel is captured by value, which keeps it alive for a reader that is detached while
    // closing.
    channel->reader = std::thread([this, channel] { readLoop(channel); });
    channel->writer = std::thread([this, channel] { writeLoop(channel); });
}

void LocalProcess::send(std::span<const uint8_t> data) {
    // The local reference keeps the channel valid even if another thread closes the process
    // meanwhile.
    const std::shared_ptr<Channel> channel = io_.load();
    if (!running_ || !channel) {
        return;
    }
    const int number = sendCount_++;
    if (debugIO) {
        std::string line = "[SEND-" + std::to_string(number) + "] Queuing data to client: [";
        for (size_t i = 0; i < data.size(); ++i) {
            line += (i == 0 ? "" : ", ") + std::to_string(data[i]);
        }
        logSink(line + "] ");
    }
    {
        const std::lock_guard guard(channel->writeLock);
        // Copied, because the caller's span need only last for this call.
        channel->writes.push_back({std::vector<uint8_t>(data.begin(), data.end()), number});
    }
    channel->writeReady.notify_one();
}

void LocalProcess::terminate() {
    closeChannel(true);
}

void LocalProcess::setHostLogging(const std::optional<std::string>& directory) {
    const std::lock_guard guard(loggingLock_);
    loggingDir_ = directory;
}

// Stops both threads and drops the channel; a child not yet reaped is signalled when asked and
// reaped once it exits. A reaped child is never signalled: its process id may be another's now.
void LocalProcess::closeChannel(bool terminateChild) {
    // The exchange hands the channel to one caller only; a later close, such as the destructor
    // after a terminate, finds null and stops early.
    const std::shared_ptr<Channel> channel = io_.exchange(nullptr);
    childfd_ = -1;
    running_ = false;
    if (!channel) {
        return;
    }
    channel->stop();
    channel->writer.join();
    // A delegate may end the process from inside a delivery; the reader then finishes alone.
    if (channel->reader.get_id() == std::this_thread::get_id()) {
        channel->reader.detach();
    } else {
        channel->reader.join();
    }
    // Tested after the reader has been joined, or on the reader's own thread, so the answer can no
    // longer change.
    if (!channel->reaped) {
        if (terminateChild) {
            ::kill(channel->pid, SIGTERM);
        }
        reapWhenExited(channel->pid);
    }
}

// Output end and child exit can come in either order, and the loop lasts until both are handled.
// If output ends first, it waits for the exit without limit; if the exit comes first, it is
// reported after the drain time, and output from a remaining grandchild is still read afterwards.
void LocalProcess::readLoop(const std::shared_ptr<Channel>& channel) {
    std::vector<uint8_t> buffer(readSize);
    bool outputOpen = true;
    bool exitReported = false;
    std::optional<int> exitStatus;
    std::chrono::steady_clock::time_point exitDeadline;
    while (!channel->stopping && (outputOpen || !exitReported)) {
        std::array<pollfd, 3> fds{};
        nfds_t count = 0;
        fds[count++] = {channel->wake.get(), POLLIN, 0};
        const nfds_t masterIndex = count;
        if (outputOpen) {
            fds[count++] = {channel->master.get(), POLLIN, 0};
        }
        // The slots shift as descriptors drop out: once output has ended, both indexes are 1 and
        // the slot holds the pidfd. The tests on outputOpen and on count below keep one from being
        // taken for the other.
        const nfds_t pidIndex = count;
        // Left out once the exit is known, since a pidfd stays readable and poll would return at
        // once every time.
        if (!exitStatus && channel->pidfd) {
            fds[count++] = {channel->pidfd.get(), POLLIN, 0};
        }
        // Poll takes a negative timeout as no limit, so a deadline already passed must become 0.
        // With 40 of the 100 ms gone, the wait is at most 60 ms.
        int timeout = -1;
        if (exitStatus && !exitReported) {
            timeout = static_cast<int>(
                std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                         exitDeadline - std::chrono::steady_clock::now())
                                         .count()));
        }
        if (::poll(fds.data(), count, timeout) < 0 && errno != EINTR) {
            return;
        }
        if (channel->stopping) {
            return;
        }
        // Reads until the terminal is drained: a busy child refills it while a chunk is
        // delivered, and polling before every read would cost a system call per chunk.
        while (outputOpen && fds[masterIndex].revents != 0 && !channel->stopping) {
            const ssize_t n = ::read(channel->master.get(), buffer.data(), buffer.size());
            if (n > 0) {
                if (!childProcessRead(channel, {buffer.data(), static_cast<size_t>(n)})) {
                    return;
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // EIO: every slave descriptor is closed and all output has been read.
                outputOpen = false;
                // Sends are dropped from here on, although the exit itself may not have been
                // reported yet.
                childfd_ = -1;
                running_ = false;
            } else if (errno == EAGAIN) {
                break;
            }
        }
        if (pidIndex < count && fds[pidIndex].revents != 0) {
            int status = 0;
            if (::waitpid(channel->pid, &status, WNOHANG) == channel->pid) {
                channel->reaped = true;
            }
            // This is the raw wait status, and it reaches the delegate unchanged: an exit code of
            // 3 arrives as 768, so it needs WIFEXITED and WEXITSTATUS.
            exitStatus = status;
            exitDeadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(exitDrainMilliseconds);
        }
        if (exitStatus && !exitReported &&
            (!outputOpen || std::chrono::steady_clock::now() >= exitDeadline)) {
            exitReported = true;
            if (!processTerminated(channel, *exitStatus)) {
                return;
            }
        }
    }
}

bool LocalProcess::childProcessRead(const std::shared_ptr<Channel>& channel,
                                    std::span<const uint8_t> chunk) {
    if (debugIO) {
        totalRead_ += static_cast<int64_t>(chunk.size());
        logSink("[READ] count=" + std::to_string(chunk.size()) +
                " received from host total=" + std::to_string(totalRead_));
    }
    logChunk(chunk);
    if (dispatchQueue_) {
        enqueue(chunk);
        return true;
    }
    if (delegate_) {
        delegate_->dataReceived(chunk);
    }
    // The delegate may have destroyed this object during the call, so only the channel, which the
    // reader thread keeps alive, is looked at here.
    return !channel->stopping;
}

bool LocalProcess::processTerminated(const std::shared_ptr<Channel>& channel, int status) {
    const auto report = [this, status] {
        running_ = false;
        if (delegate_) {
            delegate_->processTerminated(*this, status);
        }
    };
    if (!dispatchQueue_) {
        report();
        return !channel->stopping;
    }
    // Output read before the exit is delivered before it, whatever the drains' time slices.
    post([this, report] {
        drainPending(false);
        report();
    });
    return true;
}

void LocalProcess::logChunk(std::span<const uint8_t> chunk) {
    const std::lock_guard guard(loggingLock_);
    if (!loggingDir_) {
        return;
    }
    const std::string path = *loggingDir_ + "/log-" + std::to_string(logFileCounter_);
    const UniqueFd file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    size_t written = 0;
    // A short write goes on from where it stopped, and an interrupted one counts as zero bytes and
    // is tried again.
    while (file && written < chunk.size()) {
        const ssize_t n = ::write(file.get(), chunk.data() + written, chunk.size() - written);
        if (n < 0 && errno != EINTR) {
            break;
        }
        written += static_cast<size_t>(std::max<ssize_t>(n, 0));
    }
    if (!file || written < chunk.size()) {
        logSink("Got error while logging data dump to " + path + ": " + std::strerror(errno));
        return;
    }
    ++logFileCounter_;
}

void LocalProcess::enqueue(std::span<const uint8_t> chunk) {
    {
        const std::lock_guard guard(pendingLock_);
        pendingChunks_.emplace_back(chunk.begin(), chunk.end());
        // At most one drain is outstanding: the first chunk posts it and later ones just join the
        // queue. The drain clears the flag under this same lock when it finds the queue empty, so
        // no chunk is left without a task.
        if (pendingScheduled_) {
            return;
        }
        pendingScheduled_ = true;
    }
    post([this] { drainPending(true); });
}

// Runs the task on the delegate's thread only while this process object still exists.
void LocalProcess::post(Task task) {
    // The check is enough because the process is destroyed on the thread that runs these tasks, so
    // it cannot vanish between the check and the start of the task.
    dispatchQueue_([weak = std::weak_ptr(self_), task = std::move(task)] {
        if (weak.lock()) {
            task();
        }
    });
}

// Delivers chunks in order with the lock released, so the reader can keep queueing meanwhile.
void LocalProcess::drainPending(bool timeSliced) {
    const int64_t began = nowNanoseconds();
    while (true) {
        std::vector<uint8_t> chunk;
        {
            const std::lock_guard guard(pendingLock_);
            if (pendingChunkIndex_ >= pendingChunks_.size()) {
                pendingChunks_.clear();
                pendingChunkIndex_ = 0;
                pendingScheduled_ = false;
                return;
            }
            chunk = std::move(pendingChunks_[pendingChunkIndex_++]);
            // Delivered chunks are erased in blocks rather than one by one. With 40 queued, the
            // index reaches 32, the first 32 emptied vectors go, and the remaining 8 move to the
            // front with the index back at 0.
            if (pendingChunkIndex_ >= pendingChunkFlushThreshold) {
                pendingChunks_.erase(pendingChunks_.begin(),
                                     pendingChunks_.begin() +
                                         static_cast<std::ptrdiff_t>(pendingChunkFlushThreshold));
                pendingChunkIndex_ = 0;
            }
        }
        if (delegate_) {
            delegate_->dataReceived(chunk);
        }
        // Tested after a delivery, so each task makes progress but may overrun the slice by one
        // delivery. The scheduled flag stays set for the reposted drain, which keeps enqueue from
        // posting a second.
        if (timeSliced && static_cast<uint64_t>(nowNanoseconds() - began) >= pendingTimeSliceNs) {
            post([this] { drainPending(true); });
            return;
        }
    }
}

// A single thread takes one send at a time, so bytes reach the child in queue order. Stopping is
// tested before the queue is used, so sends still waiting at that point are discarded.
void LocalProcess::writeLoop(const std::shared_ptr<Channel>& channel) {
    while (true) {
        PendingWrite pending;
        {
            std::unique_lock lock(channel->writeLock);
            channel->writeReady.wait(lock,
                                     [&] { return channel->stopping || !channel->writes.empty(); });
            if (channel->stopping) {
                return;
            }
            pending = std::move(channel->writes.front());
            channel->writes.pop_front();
        }
        // The lock is already released, so a child that is slow to read does not block callers of
        // send.
        int error = 0;
        size_t written = 0;
        while (written < pending.bytes.size() && error == 0) {
            const ssize_t n = ::write(channel->master.get(), pending.bytes.data() + written,
                                      pending.bytes.size() - written);
            if (n >= 0) {
                // The master is non-blocking and may take only part: if 6 of 10 bytes go, the next
                // attempt offers the other 4, after waiting for room if the terminal is full.
                written += static_cast<size_t>(n);
            } else if (errno == EAGAIN) {
                std::array<pollfd, 2> fds{
                    {{channel->master.get(), POLLOUT, 0}, {channel->wake.get(), POLLIN, 0}}};
                ::poll(fds.data(), fds.size(), -1);
                if (channel->stopping) {
                    return;
                }
            } else if (errno != EINTR) {
                error = errno;
            }
        }
        total_ += static_cast<int64_t>(pending.bytes.size());
        if (debugIO) {
            logSink("[SEND-" + std::to_string(pending.number) +
                    "] completed bytes=" + std::to_string(total_));
        }
        if (error != 0) {
            logSink("Error writing data to the child, errno=" + std::to_string(error));
        }
    }
}

} // namespace kestrix
