#include "PelicarteCore/process/SystemCommandExecution.h"
#include "PelicarteCore/process/CommandPipeDrain.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

using namespace pelicarte;

namespace {

// Launches the execution and waits for its termination callback.
SystemCommandReapedOutput runToExit(SystemCommandExecution& execution) {
    std::promise<void> exited;
    execution.process->setTerminationHandler([&] { exited.set_value(); });
    execution.process->run();
    EXPECT_EQ(exited.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return execution.reapOutput();
}

SystemCommandExecution shell(const QString& script) {
    return SystemCommandExecution::foundation(QStringLiteral("/bin/sh"),
                                              {QStringLiteral("-c"), script});
}

struct Pipe {
    Pipe() {
        EXPECT_EQ(pipe2(ends.data(), O_CLOEXEC), 0);
        fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    }
    void write(const QByteArray& bytes) const {
        EXPECT_EQ(::write(ends[1], bytes.constData(), bytes.size()), bytes.size());
    }
    void closeWriteEnd() {
        ::close(ends[1]);
        ends[1] = -1;
    }
    ~Pipe() {
        if (ends[1] >= 0)
            ::close(ends[1]);
    }
    std::array<int, 2> ends{-1, -1};
};

} // namespace

TEST(SystemCommandExecution, CollectsMoreThanAPipeBufferOnBothStreamsInOrder) {
    // 20 000 numbered lines on each stream: far beyond a pipe's 64 KiB, so the child only
    // finishes when both pipes are drained while it runs. Standard error keeps its first 64 KiB.
    SystemCommandExecution execution = shell(
        QStringLiteral("i=0; while [ $i -lt 20000 ]; do echo \"out $i\"; echo \"err $i\" >&2; "
                       "i=$((i+1)); done; exit 3"));
    const SystemCommandReapedOutput output = runToExit(execution);
    EXPECT_EQ(output.status, 3);
    const QStringList out = output.standardOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList err = output.standardError.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), 20000);
    EXPECT_EQ(output.standardError.size(), 64 * 1024);
    for (int i = 0; i < 20000; i += 997)
        EXPECT_EQ(out[i], QStringLiteral("out %1").arg(i));
    // The last kept line may be cut short.
    for (int i = 0; i + 1 < err.size(); i += 97)
        EXPECT_EQ(err[i], QStringLiteral("err %1").arg(i));
    // A second reap reads nothing new and gives the same output.
    EXPECT_EQ(execution.reapOutput(), output);
}

TEST(SystemCommandExecution, SignalStatusInvalidUtf8AndSignalsAfterExit) {
    SystemCommandExecution killed = shell(QStringLiteral("kill -9 $$"));
    EXPECT_EQ(runToExit(killed).status, SIGKILL);
    EXPECT_EQ(killed.process->send(SIGTERM), SystemCommandSignalResult::alreadyExited());

    SystemCommandExecution bytes = shell(QStringLiteral("printf 'a\\377b'"));
    EXPECT_EQ(runToExit(bytes).standardOutput, QStringLiteral("a\uFFFDb"));
}

TEST(SystemCommandExecution, SignalsARunningChildAndReportsLaunchErrors) {
    SystemCommandExecution sleeper = shell(QStringLiteral("sleep 30"));
    std::promise<void> exited;
    sleeper.process->setTerminationHandler([&] { exited.set_value(); });
    EXPECT_EQ(sleeper.process->send(SIGTERM), SystemCommandSignalResult::alreadyExited());
    sleeper.process->run();
    EXPECT_EQ(sleeper.process->send(SIGTERM), SystemCommandSignalResult::delivered());
    EXPECT_EQ(exited.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(sleeper.reapOutput().status, SIGTERM);

    SystemCommandExecution missing =
        SystemCommandExecution::foundation(QStringLiteral("/nonexistent/program"), {});
    EXPECT_THROW(missing.process->run(), std::system_error);
}

TEST(SystemCommandExecution, DetachedPipesRemoveTheTerminationCallback) {
    SystemCommandExecution execution = shell(QStringLiteral("exit 0"));
    // The handler holds the only other reference to the token: once dropped, it cannot run.
    const auto token = std::make_shared<int>(0);
    execution.process->setTerminationHandler([token] { ADD_FAILURE() << "handler ran"; });
    EXPECT_EQ(token.use_count(), 2);
    execution.detachPipes();
    EXPECT_EQ(token.use_count(), 1);
    execution.process->run();
}

TEST(CommandPipeDrain, HookRunsOncePerNonEmptyRead) {
    Pipe out;
    Pipe err;
    std::atomic<int> hooks = 0;
    auto drain = std::make_shared<CommandPipeDrain>(out.ends[0], err.ends[0], [&] { ++hooks; });
    out.ends[0] = -1;
    err.ends[0] = -1;
    out.write("one");
    drain->drainReadableOutput(CommandPipeDrain::Stream::standardOutput);
    EXPECT_EQ(hooks, 1);
    // Nothing available: no read, no hook.
    drain->drainReadableOutput(CommandPipeDrain::Stream::standardOutput);
    EXPECT_EQ(hooks, 1);
    out.closeWriteEnd();
    err.closeWriteEnd();
    EXPECT_EQ(drain->reap(std::chrono::seconds(20)), (CommandPipeDrain::Output{"one", ""}));
}

TEST(CommandPipeDrain, EndOfStandardErrorAloneKeepsDrainingStandardOutput) {
    Pipe out;
    Pipe err;
    auto drain = std::make_shared<CommandPipeDrain>(out.ends[0], err.ends[0]);
    out.ends[0] = -1;
    err.ends[0] = -1;
    drain->installReadabilityHandlers();
    err.write("warning");
    err.closeWriteEnd();
    // Far more than the pipe holds: only a live drain lets these writes finish.
    const QByteArray block(256 * 1024, 'x');
    std::thread writer([&] { out.write(block); });
    writer.join();
    out.closeWriteEnd();
    const CommandPipeDrain::Output output = drain->reap(std::chrono::seconds(20));
    EXPECT_EQ(output.standardOutput, block);
    EXPECT_EQ(output.standardError, QByteArray("warning"));
}

TEST(CommandPipeDrain, NothingIsReadAfterDetaching) {
    Pipe out;
    Pipe err;
    std::atomic<int> hooks = 0;
    auto drain = std::make_shared<CommandPipeDrain>(out.ends[0], err.ends[0], [&] { ++hooks; });
    out.ends[0] = -1;
    err.ends[0] = -1;
    drain->installReadabilityHandlers();
    drain->detachHandlers();
    out.write("late");
    // Both readers check the detached flag under the drain's lock, so the direct call stands
    // for the watching thread too.
    drain->drainReadableOutput(CommandPipeDrain::Stream::standardOutput);
    EXPECT_EQ(hooks, 0);
}

// Output still unread when the child is reaped is read past the limit by one byte, so a reply
// over the limit is never taken for one that exactly fills it.
TEST(CommandPipeDrain, AReapOfUnreadOutputTellsAnOverLimitReplyFromOneAtTheLimit) {
    constexpr qsizetype limit = 1000;
    const struct {
        qsizetype written;
        qsizetype kept;
    } cases[] = {
        {limit - 1, limit - 1}, {limit, limit}, {limit + 1, limit + 1}, {3 * limit, limit + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        Pipe out;
        Pipe err;
        auto drain = std::make_shared<CommandPipeDrain>(out.ends[0], err.ends[0]);
        out.ends[0] = -1;
        err.ends[0] = -1;
        drain->limitStandardOutput(limit, [] {});
        out.write(QByteArray(c.written, 'o'));
        out.closeWriteEnd();
        err.closeWriteEnd();
        EXPECT_EQ(drain->reap(std::chrono::seconds(20)).standardOutput.size(), c.kept);
    }
}

// A control master can hold the pipes after the client it served exits: the reap stops at its
// patience when nothing comes, and at the output limit when something never stops coming.
TEST(CommandPipeDrain, AHeldPipeEndsTheReapAtItsPatienceOrItsLimit) {
    Pipe out;
    Pipe err;
    auto drain = std::make_shared<CommandPipeDrain>(out.ends[0], err.ends[0]);
    out.ends[0] = -1;
    err.ends[0] = -1;
    out.write("partial");
    EXPECT_EQ(drain->reap(std::chrono::milliseconds(100)),
              (CommandPipeDrain::Output{"partial", ""}));

    // A grandchild keeps writing after the child has gone, on both streams.
    SystemCommandExecution endless =
        shell(QStringLiteral("yes out & yes err >&2 & sleep 0.2; exit 0"));
    endless.limitStandardOutput(100000, [] {});
    const SystemCommandReapedOutput output = runToExit(endless);
    EXPECT_EQ(output.status, 0);
    EXPECT_GT(output.standardOutput.size(), 100000);
    EXPECT_LE(output.standardOutput.size(), 100000 + 65536);
    EXPECT_EQ(output.standardError.size(), 64 * 1024);
}

// Output that was not yet read when the child exited counts against the limit at the reap, in
// bytes as sent: one byte over calls the limit's handler, the limit itself does not.
TEST(CommandPipeDrain, TheReapCountsTheRestAgainstTheLimit) {
    for (const qsizetype sent : {qsizetype{4096}, qsizetype{4097}}) {
        Pipe out;
        Pipe err;
        auto drain = std::make_shared<CommandPipeDrain>(out.ends[0], err.ends[0]);
        out.ends[0] = -1;
        err.ends[0] = -1;
        int exceeded = 0;
        drain->limitStandardOutput(4096, [&] { ++exceeded; });
        out.write(QByteArray(sent, '\xff'));
        out.closeWriteEnd();
        err.closeWriteEnd();
        EXPECT_EQ(drain->reap(std::chrono::milliseconds(1000)).standardOutput.size(), sent);
        EXPECT_EQ(exceeded, sent > 4096 ? 1 : 0) << sent;
    }
}
