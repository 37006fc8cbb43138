#pragma once

#include "Kestrix/buffer/LogSink.h"
#include "Kestrix/engine/LocalProcessDelegate.h"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrix {

// Runs a child program on a new pseudo-terminal, hands everything it writes to the delegate in
// chunks, writes the owner's bytes to it and reports its exit. Knows nothing of terminals.
//
// Threads: a reader thread polls the master and the child's pidfd; a writer thread performs the
// asynchronous writes. Without an executor, deliveries and the exit report run on the reader
// thread, one chunk at a time, so a slow delegate holds the child back through the terminal.
// With an executor (for example one posting to a GUI thread), chunks are queued and delivered in
// batches of at most pendingTimeSliceNs per posted task; the process must then be destroyed on the
// executor's thread.
class LocalProcess {
public:
    using Task = std::function<void()>;
    // Posts a task to run later on the delegate's thread, tasks in posting order.
    using Executor = std::function<void(Task)>;

    static constexpr size_t readSize = 131072;
    static constexpr size_t pendingChunkFlushThreshold = 32;
    static constexpr uint64_t pendingTimeSliceNs = 4000000;

    // The delegate is not owned and must outlive the process object.
    explicit LocalProcess(LocalProcessDelegate* delegate, Executor dispatchQueue = {});
    // Stops reading and writing and closes the master; the child is not signalled, only reaped
    // once it exits.
    ~LocalProcess();
    LocalProcess(const LocalProcess&) = delete;
    LocalProcess& operator=(const LocalProcess&) = delete;

    // Does nothing while running. `environment` defaults to the terminal's environment
    // (TERM=xterm-256color, COLORTERM=truecolor, LANG=en_US.UTF-8 and a few inherited entries);
    // argument zero is `execName` when given, else `executable`. Failures are silent.
    void startProcess(const std::string& executable, const std::vector<std::string>& args = {},
                      const std::optional<std::vector<std::string>>& environment = std::nullopt,
                      const std::optional<std::string>& execName = std::nullopt,
                      const std::optional<std::string>& currentDirectory = std::nullopt);
    // Queued for the writer thread; dropped while not running.
    void send(std::span<const uint8_t> data);
    // Closes the master, sends SIGTERM to a child not yet reaped and reaps it once it exits; the
    // delegate is not told.
    void terminate();
    // Each chunk read is also written to a new file "log-N" there (mode 0600, never through a
    // link or over an existing file).
    void setHostLogging(const std::optional<std::string>& directory);

    bool running() const { return running_; }
    int childfd() const { return childfd_; }
    pid_t shellPid() const { return shellPid_; }
    bool usesMainQueue() const { return static_cast<bool>(dispatchQueue_); }
    int64_t total() const { return total_; }

    // Prints traffic, typed bytes included: never on by default.
    std::atomic<bool> debugIO{false};
    // Where diagnostics go; set before starting a child.
    LogSink logSink = writeLogLineToStandardOutput;

private:
    struct Channel;

    void readLoop(const std::shared_ptr<Channel>& channel);
    void writeLoop(const std::shared_ptr<Channel>& channel);
    // False when the process object went away while the delegate ran.
    bool childProcessRead(const std::shared_ptr<Channel>& channel, std::span<const uint8_t> chunk);
    bool processTerminated(const std::shared_ptr<Channel>& channel, int status);
    void logChunk(std::span<const uint8_t> chunk);
    void enqueue(std::span<const uint8_t> chunk);
    void post(Task task);
    void drainPending(bool timeSliced);
    void closeChannel(bool terminateChild = false);

    LocalProcessDelegate* delegate_;
    Executor dispatchQueue_;
    // Posted tasks reach the process through this; it dies with the process.
    std::shared_ptr<LocalProcess*> self_;
    // Sends may come from any thread (a headless terminal's replies come from the reader).
    std::atomic<std::shared_ptr<Channel>> io_;
    std::atomic<int> childfd_{-1};
    std::atomic<pid_t> shellPid_{0};
    std::atomic<bool> running_{false};
    std::atomic<int> sendCount_{0};
    std::atomic<int64_t> total_{0};
    int64_t totalRead_ = 0;

    std::mutex pendingLock_;
    std::vector<std::vector<uint8_t>> pendingChunks_;
    size_t pendingChunkIndex_ = 0;
    bool pendingScheduled_ = false;

    std::mutex loggingLock_;
    std::optional<std::string> loggingDir_;
    int logFileCounter_ = 0;
};

} // namespace kestrix
