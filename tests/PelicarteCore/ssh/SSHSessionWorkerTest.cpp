#include "PelicarteCore/ssh/SSHSessionWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace pelicarte;
using namespace std::chrono_literals;

namespace {

// A reader that found no output waits in awaitActivity; a keystroke's write, posted meanwhile,
// ends that wait at once, while a second reader's step does not (two readers would otherwise wake
// each other in turn and spin). The session has no socket, so only the queue can end a wait
// before its limit.
TEST(SSHSessionWorkerTest, AnOrdinaryJobEndsAReadersWaitAndAnotherReaderDoesNot) {
    const auto worker = std::make_shared<SSHSessionWorker>(SshSessionHandle(ssh_new()));
    using Clock = std::chrono::steady_clock;
    const auto timeWait = [&](std::chrono::milliseconds limit, SSHSessionWorker::JobKind kind) {
        std::promise<void> waiting;
        std::promise<Clock::duration> waited;
        worker->post(
            [&](ssh_session session) {
                waiting.set_value();
                const auto start = Clock::now();
                worker->awaitActivity(session, limit);
                waited.set_value(Clock::now() - start);
            },
            SSHSessionWorker::JobKind::reader);
        waiting.get_future().wait();
        worker->post([](ssh_session) {}, kind);
        return waited.get_future().get();
    };

    EXPECT_LT(timeWait(60s, SSHSessionWorker::JobKind::ordinary), 30s);
    EXPECT_GE(timeWait(200ms, SSHSessionWorker::JobKind::reader), 200ms);
}

} // namespace
