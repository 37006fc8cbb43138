/*
 * Runs real shell commands through LocalProcess and checks their output, exit status, signals,
 * logging and the order in which results arrive. Output and exit reports reach a recording
 * delegate, by default on a thread other than the test's, so what it collects sits behind a mutex
 * and tests wait on a condition before looking at it. Where the order matters, an executor that
 * only queues takes the place of that thread and the test runs the tasks one at a time. The
 * helpers at the top watch child processes through /proc and provide scratch directories.
 */
#include "Kestrix/engine/LocalProcess.h"
#include "Kestrix/engine/PseudoTerminalHelpers.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace kestrix;
using namespace std::chrono_literals;

namespace {

// Records everything the process delivers; waits are bounded so a fault fails instead of hanging.
class RecordingProcessDelegate : public LocalProcessDelegate {
public:
    void processTerminated(LocalProcess&, std::optional<int32_t> exitCode) override {
        const std::lock_guard guard(lock);
        status = exitCode;
        changed.notify_all();
    }
    void dataReceived(std::span<const uint8_t> slice) override {
        // Runs before the lock is taken, so a slow hook delays this delivery without blocking a
        // test that calls output().
        if (onData) {
            onData();
        }
        const std::lock_guard guard(lock);
        chunks.emplace_back(slice.begin(), slice.end());
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
    }
    winsize getWindowSize() override {
        // Counted so that a test can tell whether a second start went as far as asking for a size.
        ++windowSizeRequests;
        return PseudoTerminalHelpers::makeWindowSize(24, 80, 0, 0);
    }

    bool waitForExit() {
        std::unique_lock guard(lock);
        // The predicate is checked before sleeping, so an exit reported earlier is not missed.
        // After ten seconds without one the result is false.
        return changed.wait_for(guard, 10s, [&] { return status.has_value(); });
    }
    // Joins the chunks, because a terminal may hand over one piece of output in several reads.
    std::string output() {
        const std::lock_guard guard(lock);
        std::string text;
        for (const std::string& chunk : chunks) {
            text += chunk;
        }
        return text;
    }

    std::mutex lock;
    std::condition_variable changed;
    // Holds the raw wait status, not the exit code: exit 3 appears as 3*256 = 768.
    std::optional<int32_t> status;
    std::vector<std::string> chunks;
    std::vector<std::thread::id> threads;
    std::function<void()> onData;
    int windowSizeRequests = 0;
};

// An executor that only queues: the test decides when the "owner" runs a task.
class ManualExecutor {
public:
    LocalProcess::Executor executor() {
        // Captures this object, so the executor must outlive the process using it; the tests
        // declare the queue first for that reason.
        return [this](LocalProcess::Task task) {
            const std::lock_guard guard(lock_);
            tasks_.push_back(std::move(task));
            posted_.notify_all();
        };
    }
    bool waitForTasks(size_t count) {
        std::unique_lock guard(lock_);
        // Counts the tasks waiting now, not all that were ever posted, so running one lowers the
        // number.
        return posted_.wait_for(guard, 10s, [&] { return tasks_.size() >= count; });
    }
    size_t pending() {
        const std::lock_guard guard(lock_);
        return tasks_.size();
    }
    // Expects at least one queued task, which tests make sure of through waitForTasks(). The task
    // is moved out and the lock released before it runs, because a task may post another one and
    // would block on the same mutex.
    void runOne() {
        LocalProcess::Task task;
        {
            const std::lock_guard guard(lock_);
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }

private:
    std::mutex lock_;
    std::condition_variable posted_;
    std::deque<LocalProcess::Task> tasks_;
};

bool isZombieOrGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // In /proc the state letter follows the program name in brackets, so ") Z " marks a zombie. A
    // process that is gone has no such file, which leaves the text empty.
    return text.empty() || text.find(") Z ") != std::string::npos;
}

// Polls for up to 500 * 10 ms = 5 seconds. A zombie keeps its /proc entry, so the entry vanishing
// shows that the child was reaped and not merely killed.
bool waitUntilGone(pid_t pid) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (!std::filesystem::exists("/proc/" + std::to_string(pid))) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

struct TempDir {
    TempDir() {
        // The name has to be a writable string, as mkdtemp() replaces the X characters in place.
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

} // namespace

TEST(LocalProcessIntegrationTest, DeliversOutputOnItsOwnThreadThenTheRawExitStatus) {
    RecordingProcessDelegate delegate;
    LocalProcess process(&delegate);
    EXPECT_FALSE(process.debugIO);
    process.startProcess("/bin/sh", {"-c", "printf hello; exit 3"});
    EXPECT_GT(process.shellPid(), 0);
    ASSERT_TRUE(delegate.waitForExit());
    // The shell exits with 3, and the raw status keeps the exit code in its second byte: 3*256 =
    // 768.
    EXPECT_EQ(delegate.status, 768);
    EXPECT_EQ(delegate.output(), "hello");
    EXPECT_NE(delegate.threads.front(), std::this_thread::get_id());
    // Read straight after the exit report with no further wait, so the process has to settle both
    // values before it reports.
    EXPECT_FALSE(process.running());
    EXPECT_EQ(process.childfd(), -1);
}

TEST(LocalProcessIntegrationTest, ExecutableThatCannotRunExitsWith127) {
    RecordingProcessDelegate delegate;
    LocalProcess process(&delegate);
    process.startProcess("/nonexistent/program");
    ASSERT_TRUE(delegate.waitForExit());
    // This is 127*256, the raw status for exit code 127, which shells also use for a command that
    // was not found.
    EXPECT_EQ(delegate.status, 32512);
}

TEST(LocalProcessIntegrationTest, ArgumentZeroAndWorkingDirectory) {
    const std::string inherited = std::filesystem::current_path().string();
    struct Case {
        std::optional<std::string> execName;
        std::optional<std::string> directory;
        std::string expected;
    };
    // The shell prints its argument zero and its directory. Without a name argument zero is the
    // program path, and a folder that does not exist leaves the child in the directory it
    // inherited instead of failing the start.
    for (const Case& c : {Case{std::nullopt, "/tmp", "/bin/sh /tmp"},
                          Case{"agent-shell", std::nullopt, "agent-shell " + inherited},
                          Case{std::nullopt, "/no/such/folder", "/bin/sh " + inherited}}) {
        RecordingProcessDelegate delegate;
        LocalProcess process(&delegate);
        process.startProcess("/bin/sh", {"-c", "printf '%s %s' \"$0\" \"$(pwd)\""}, std::nullopt,
                             c.execName, c.directory);
        ASSERT_TRUE(delegate.waitForExit());
        EXPECT_EQ(delegate.output(), c.expected);
    }
}

TEST(LocalProcessIntegrationTest, StartWhileRunningIsIgnoredAndSendsReachTheChild) {
    RecordingProcessDelegate delegate;
    LocalProcess process(&delegate);
    std::mutex lock;
    std::vector<std::string> queued;
    process.debugIO = true;
    process.logSink = [&](std::string_view line) {
        // The sink can be called from a thread other than the test's, hence the lock around the
        // list.
        const std::lock_guard guard(lock);
        if (line.find("Queuing") != std::string_view::npos) {
            queued.emplace_back(line);
        }
    };
    process.startProcess("/bin/sh", {"-c", "stty -echo; read line; printf 'got %s' \"$line\""});
    const pid_t first = process.shellPid();
    EXPECT_TRUE(process.running());
    process.startProcess("/bin/cat");
    // The same pid and a single size request show that the second start did nothing, not even ask
    // for a window size.
    EXPECT_EQ(process.shellPid(), first);
    EXPECT_EQ(delegate.windowSizeRequests, 1);
    // Ends in a carriage return, as the enter key sends it; the terminal has to turn it into a
    // newline before the shell's read returns.
    const std::string line = "typed\r";
    process.send({reinterpret_cast<const uint8_t*>(line.data()), line.size()});
    ASSERT_TRUE(delegate.waitForExit());
    // Searches instead of comparing whole, because the typed line may be echoed if it arrives
    // before stty has switched echo off.
    EXPECT_NE(delegate.output().find("got typed"), std::string::npos) << delegate.output();

    // After the output ended, sends are dropped before they are queued.
    process.send({reinterpret_cast<const uint8_t*>(line.data()), line.size()});
    const std::lock_guard guard(lock);
    // Exactly one entry, from the first send. Bytes are logged in decimal, and the 13 at the end
    // is the carriage return.
    EXPECT_EQ(queued, std::vector<std::string>{
                          "[SEND-0] Queuing data to client: [116, 121, 112, 101, 100, 13] "});
}

TEST(LocalProcessIntegrationTest, TerminateReapsTheChild) {
    RecordingProcessDelegate delegate;
    LocalProcess process(&delegate);
    process.startProcess("/bin/sh", {"-c", "sleep 30"});
    // Fetched before terminate(), as the check below needs the pid after the process object has
    // let go of the child.
    const pid_t pid = process.shellPid();
    process.terminate();
    EXPECT_FALSE(process.running());
    EXPECT_EQ(process.childfd(), -1);
    EXPECT_TRUE(waitUntilGone(pid)) << "child left as " << (isZombieOrGone(pid) ? "zombie" : "?");
    // A child ended by terminate() has produced no exit report.
    EXPECT_FALSE(delegate.status.has_value());
}

namespace {

// SIGINT ignored and blocked in this process for one scope, as in a program started in the
// background by a script.
class IgnoredInterrupt {
public:
    IgnoredInterrupt() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &previous_);
        sigset_t interrupt;
        ::sigemptyset(&interrupt);
        ::sigaddset(&interrupt, SIGINT);
        ::pthread_sigmask(SIG_BLOCK, &interrupt, &previousMask_);
    }
    // The mask goes back first, while SIGINT is still ignored, so a signal held back in the
    // meantime is discarded and does not end the test program.
    ~IgnoredInterrupt() {
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        ::sigaction(SIGINT, &previous_, nullptr);
    }
    // A copy would restore the saved signal state a second time.
    IgnoredInterrupt(const IgnoredInterrupt&) = delete;
    IgnoredInterrupt& operator=(const IgnoredInterrupt&) = delete;

private:
    struct sigaction previous_ {};
    sigset_t previousMask_{};
};

} // namespace

TEST(LocalProcessIntegrationTest, ChildDiesOfCtrlCEvenWhenTheParentIgnoresIt) {
    RecordingProcessDelegate delegate;
    LocalProcess process(&delegate);
    {
        // Both an ignored signal and a blocked one are inherited through fork and exec, so the
        // child would shrug off ctrl+c unless they are reset for it. The scope covers just the
        // start, which is when the child inherits them.
        const IgnoredInterrupt ignored;
        // With exec, sleep takes over the shell's pid, so the signal ends the very process whose
        // status is reported.
        process.startProcess("/bin/sh", {"-c", "printf ready; exec sleep 20"});
    }
    // Waits up to 5 seconds for the shell to show that it is running; an earlier ctrl+c could hit
    // the child before it is set up.
    for (int attempt = 0; attempt < 500 && delegate.output() != "ready"; ++attempt) {
        std::this_thread::sleep_for(10ms);
    }
    // This is the byte for ctrl+c. It is sent as ordinary input, and the child's terminal turns it
    // into SIGINT.
    const std::string interrupt = "\x03";
    process.send({reinterpret_cast<const uint8_t*>(interrupt.data()), interrupt.size()});
    ASSERT_TRUE(delegate.waitForExit());
    ASSERT_TRUE(delegate.status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*delegate.status)) << *delegate.status;
    EXPECT_EQ(WTERMSIG(*delegate.status), SIGINT);
}

TEST(LocalProcessIntegrationTest, TerminateWithoutAChildSendsNothing) {
    LocalProcess process(nullptr);
    // The pid is 0 here, and kill() with pid 0 would signal the caller's whole process group, the
    // test program included.
    process.terminate();
    EXPECT_EQ(process.shellPid(), 0);
    EXPECT_EQ(process.childfd(), -1);
}

TEST(LocalProcessIntegrationTest, ChunksReadWhileTheOwnerIsBusyArriveInOrderInOneDrain) {
    ManualExecutor queue;
    RecordingProcessDelegate delegate;
    LocalProcess process(&delegate, queue.executor());
    // The pause makes the two words arrive as separate reads.
    process.startProcess("/bin/sh", {"-c", "printf one; sleep 0.2; printf two"});
    // The drain posted for the first chunk, then the exit report.
    ASSERT_TRUE(queue.waitForTasks(2));
    // Two tasks and not three: the second chunk joins the drain that is already waiting and posts
    // none of its own.
    EXPECT_EQ(queue.pending(), 2u);
    queue.runOne();
    EXPECT_EQ(delegate.chunks, (std::vector<std::string>{"one", "two"}));
    queue.runOne();
    EXPECT_EQ(delegate.status, 0);
}

TEST(LocalProcessIntegrationTest, DrainYieldsAfterItsTimeSlice) {
    ManualExecutor queue;
    RecordingProcessDelegate delegate;
    // Makes the first delivery use up the drain's time slice, so the second chunk has to wait for
    // a later task.
    delegate.onData = [] { std::this_thread::sleep_for(5ms); };
    LocalProcess process(&delegate, queue.executor());
    process.startProcess("/bin/sh", {"-c", "printf one; sleep 0.2; printf two"});
    ASSERT_TRUE(queue.waitForTasks(2));
    queue.runOne();
    EXPECT_EQ(delegate.chunks, std::vector<std::string>{"one"});
    // The exit report still comes after the rest of the output.
    queue.runOne();
    // The task run here was already queued before the first drain yielded, so it must bring the
    // remaining chunk itself before it reports the status.
    EXPECT_EQ(delegate.chunks, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(delegate.status, 0);
}

TEST(LocalProcessIntegrationTest, TrafficDumpsArePrivateAndNeverFollowALink) {
    TempDir dir;
    RecordingProcessDelegate delegate;
    std::vector<std::string> lines;
    LocalProcess process(&delegate);
    process.logSink = [&](std::string_view line) { lines.emplace_back(line); };
    process.setHostLogging(dir.path.string());
    process.startProcess("/bin/sh", {"-c", "printf dump"});
    ASSERT_TRUE(delegate.waitForExit());
    struct stat info {};
    ASSERT_EQ(stat((dir.path / "log-0").c_str(), &info), 0);
    // The mask keeps the nine permission bits, so this demands read and write for the owner and
    // nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream dumped(dir.path / "log-0");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(dumped), {}), "dump");

    // A link planted where the next dump goes is refused and the chunk still delivered.
    TempDir other;
    const std::filesystem::path target = other.path / "target";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // process starts.
    std::ofstream(target) << "keep";
    std::filesystem::create_symlink(target, other.path / "log-0");
    RecordingProcessDelegate second;
    LocalProcess planted(&second);
    planted.logSink = [&](std::string_view line) { lines.emplace_back(line); };
    planted.setHostLogging(other.path.string());
    planted.startProcess("/bin/sh", {"-c", "printf dump"});
    ASSERT_TRUE(second.waitForExit());
    // A refused dump must cost only the log entry; the delegate still gets the chunk.
    EXPECT_EQ(second.output(), "dump");
    std::ifstream kept(target);
    // Unchanged content shows that nothing was written through the link.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
    ASSERT_FALSE(lines.empty());
    // A result of 0 from rfind() with start position 0 means that the line begins with this text.
    // The system's reason after the colon is left unchecked, as its wording may vary.
    EXPECT_EQ(lines.back().rfind("Got error while logging data dump to " +
                                     (other.path / "log-0").string() + ": ",
                                 0),
              0u);
}
