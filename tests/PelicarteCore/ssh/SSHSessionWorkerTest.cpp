#include "PelicarteCore/ssh/SSHSessionWorker.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

using namespace pelicarte;
using namespace std::chrono_literals;

namespace {

// A reader that found no output waits in awaitActivity; a command's job or a keystroke's write,
// posted meanwhile, ends that wait at once, while a second reader's step does not (two readers
// would otherwise wake each other in turn and spin). A terminal's reader awaiting its echo is
// woken by input only. The session has no socket, so only the queue can end a wait before its
// limit.
TEST(SSHSessionWorkerTest, AJobOtherThanAReaderEndsAReadersWaitAndAnotherReaderDoesNot) {
    const auto worker = std::make_shared<SSHSessionWorker>(SshSessionHandle(ssh_new()));
    using Clock = std::chrono::steady_clock;
    using Kind = SSHSessionWorker::JobKind;
    using WakeOn = SSHSessionWorker::WakeOn;
    const auto timeWait = [&](std::chrono::milliseconds limit, Kind kind,
                              WakeOn wakeOn = WakeOn::anyButReaders) {
        std::promise<void> waiting;
        std::promise<Clock::duration> waited;
        worker->post(
            [&](ssh_session session) {
                waiting.set_value();
                const auto start = Clock::now();
                worker->awaitActivity(session, limit, wakeOn);
                waited.set_value(Clock::now() - start);
            },
            Kind::reader);
        waiting.get_future().wait();
        worker->post([](ssh_session) {}, kind);
        return waited.get_future().get();
    };

    EXPECT_LT(timeWait(60s, Kind::ordinary), 30s);
    EXPECT_LT(timeWait(60s, Kind::input), 30s);
    EXPECT_GE(timeWait(200ms, Kind::reader), 200ms);
    EXPECT_GE(timeWait(200ms, Kind::terminalReader), 200ms);
    EXPECT_LT(timeWait(60s, Kind::input, WakeOn::input), 30s);
    EXPECT_GE(timeWait(200ms, Kind::ordinary, WakeOn::input), 200ms);
}

// A reader's idle sleep, which only its cap would otherwise end, ends at any job posted (a reader's
// too: the one the sleeper holds back may have output waiting) and when the worker stops.
TEST(SSHSessionWorkerTest, AnyJobOrTheStopEndsAReadersIdleSleep) {
    using Clock = std::chrono::steady_clock;
    using Kind = SSHSessionWorker::JobKind;
    const auto timeSleep = [](const std::function<void(std::shared_ptr<SSHSessionWorker>&)>& end) {
        auto worker = std::make_shared<SSHSessionWorker>(SshSessionHandle(ssh_new()));
        std::promise<void> sleeping;
        auto waited = std::make_shared<std::promise<Clock::duration>>();
        worker->post(
            [&sleeping, waited, owner = worker.get()](ssh_session session) {
                sleeping.set_value();
                const auto start = Clock::now();
                owner->awaitActivityWhileIdle(session);
                waited->set_value(Clock::now() - start);
            },
            Kind::terminalReader);
        sleeping.get_future().wait();
        auto result = waited->get_future();
        end(worker);
        return result.get();
    };
    const auto half = SSHSessionWorker::idleWaitCap / 2;
    for (const Kind kind : {Kind::ordinary, Kind::reader, Kind::terminalReader, Kind::input})
        EXPECT_LT(timeSleep([kind](auto& worker) { worker->post([](ssh_session) {}, kind); }),
                  half);
    EXPECT_LT(timeSleep([](auto& worker) { worker.reset(); }), half);
}

// A worker running a job until release is set. The job has started when this returns: a job
// posted while it is still queued (input above all) could overtake it.
std::shared_ptr<SSHSessionWorker> busyWorker(std::promise<void>& release) {
    const auto worker = std::make_shared<SSHSessionWorker>(SshSessionHandle(ssh_new()));
    const auto started = std::make_shared<std::promise<void>>();
    worker->post([started, busy = release.get_future().share()](ssh_session) {
        started->set_value();
        busy.wait();
    });
    started->get_future().wait();
    return worker;
}

// A command's reader queued behind a terminal's reader may find its channel's end already read off
// the socket by that terminal's read, where no poll shows it: the terminal's reader then does not
// sleep, as it does behind other terminals' readers.
TEST(SSHSessionWorkerTest, AQueuedCommandReaderKeepsATerminalReaderFromItsIdleSleep) {
    using Clock = std::chrono::steady_clock;
    using Kind = SSHSessionWorker::JobKind;
    std::promise<void> release;
    const auto worker = busyWorker(release);
    std::promise<Clock::duration> waited;
    worker->post(
        [&](ssh_session session) {
            const auto start = Clock::now();
            worker->awaitActivityWhileIdle(session);
            waited.set_value(Clock::now() - start);
        },
        Kind::terminalReader);
    worker->post([](ssh_session) {}, Kind::reader);
    release.set_value();
    EXPECT_LT(waited.get_future().get(), SSHSessionWorker::idleWaitCap / 2);
}

// A short job from another thread runs there while the worker sleeps in a reader's wait, and that
// wait then ends, so the reader looks at what the job read; while the worker runs a job, or a job
// is queued behind the sleeping reader, the caller's job does not run.
TEST(SSHSessionWorkerTest, AJobRunsOnItsCallersThreadOnlyWhileTheWorkerSleepsInAReadersWait) {
    using Clock = std::chrono::steady_clock;
    std::thread::id ranOn;
    const auto job = [&](ssh_session) {
        ranOn = std::this_thread::get_id();
        return true;
    };
    {
        std::promise<void> release;
        const auto worker = busyWorker(release);
        EXPECT_FALSE(worker->runHereIfIdle(job));
        release.set_value();
    }
    {
        // An echo's wait, which an ordinary job does not end.
        const auto worker = std::make_shared<SSHSessionWorker>(SshSessionHandle(ssh_new()));
        std::promise<void> waiting;
        worker->post(
            [&](ssh_session session) {
                waiting.set_value();
                worker->awaitActivity(session, 60s, SSHSessionWorker::WakeOn::input);
            },
            SSHSessionWorker::JobKind::terminalReader);
        waiting.get_future().wait();
        worker->post([](ssh_session) {});
        EXPECT_FALSE(worker->runHereIfIdle(job));
        worker->post([](ssh_session) {}, SSHSessionWorker::JobKind::input);
    }
    EXPECT_EQ(ranOn, std::thread::id());
    const auto worker = std::make_shared<SSHSessionWorker>(SshSessionHandle(ssh_new()));
    std::promise<void> sleeping;
    std::promise<Clock::duration> waited;
    worker->post(
        [&](ssh_session session) {
            sleeping.set_value();
            const auto start = Clock::now();
            worker->awaitActivityWhileIdle(session);
            waited.set_value(Clock::now() - start);
        },
        SSHSessionWorker::JobKind::terminalReader);
    sleeping.get_future().wait();
    // Until the reader is inside its wait, the worker counts as busy.
    const auto giveUp = Clock::now() + SSHSessionWorker::idleWaitCap / 2;
    while (!worker->runHereIfIdle(job) && Clock::now() < giveUp)
        std::this_thread::yield();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_LT(waited.get_future().get(), SSHSessionWorker::idleWaitCap / 2);
}

// Posts the named jobs (o… ordinary, r… reader, t… terminal reader, i… input) while the worker
// is busy with another, and gives the order they ran in.
QString runOrder(const QStringList& posted) {
    std::promise<void> release;
    const auto worker = busyWorker(release);
    QStringList ran;
    for (const QString& name : posted) {
        const auto kind = name.startsWith('i')   ? SSHSessionWorker::JobKind::input
                          : name.startsWith('r') ? SSHSessionWorker::JobKind::reader
                          : name.startsWith('t') ? SSHSessionWorker::JobKind::terminalReader
                                                 : SSHSessionWorker::JobKind::ordinary;
        worker->post([&ran, name](ssh_session) { ran << name; }, kind);
    }
    std::promise<void> done;
    worker->post([&](ssh_session) { done.set_value(); });
    release.set_value();
    done.get_future().wait();
    return ran.join(' ');
}

QStringList numbered(const QString& prefix, int from, int to) {
    QStringList names;
    for (int i = from; i <= to; ++i)
        names << prefix + QString::number(i);
    return names;
}

TEST(SSHSessionWorkerTest, InputAndTheTerminalReadAfterItOvertakeOtherJobsAndStarveNone) {
    const int most = SSHSessionWorker::maxOvertakes;
    const struct {
        const char* what;
        QStringList posted;
        QStringList expected;
    } cases[] = {
        {"input goes ahead of queued commands and reads, in the order it came",
         {"o1", "r1", "i1", "i2", "o2", "i3", "r2"},
         {"i1", "i2", "i3", "o1", "r1", "o2", "r2"}},
        {"jobs posted after input keep their order behind it",
         {"i1", "o1", "r1", "o2"},
         {"i1", "o1", "r1", "o2"}},
        {"a job is overtaken a bounded number of times",
         QStringList{"o1"} + numbered("i", 1, most + 5) + QStringList{"r1"} +
             numbered("i", most + 6, 2 * most + 10),
         numbered("i", 1, most) + QStringList{"o1"} + numbered("i", most + 1, 2 * most + 5) +
             QStringList{"r1"} + numbered("i", 2 * most + 6, 2 * most + 10)},
        {"without input a terminal's reader keeps its place",
         {"o1", "t1", "o2"},
         {"o1", "t1", "o2"}},
        {"a terminal's reader queued behind commands follows input ahead of them, others do not",
         {"o1", "r1", "t1", "i1", "o2", "i2"},
         {"i1", "i2", "t1", "o1", "r1", "o2"}},
        {"a terminal's reader queued while input is follows it",
         {"o1", "i1", "r1", "t1", "o2"},
         {"i1", "t1", "o1", "r1", "o2"}},
        {"a terminal's reader counts among a job's overtakes",
         QStringList{"o1", "t1"} + numbered("i", 1, most) + QStringList{"t2"},
         numbered("i", 1, most - 1) + QStringList{"t1", "o1", "i" + QString::number(most), "t2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runOrder(c.posted).toStdString(), c.expected.join(' ').toStdString()) << c.what;
}

} // namespace
