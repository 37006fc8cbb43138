#include "PelicarteCore/concurrency/TaskHandle.h"

#include "PelicarteCore/concurrency/OutsideWaits.h"
#include "PelicarteCore/concurrency/TimerTimeout.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <mutex>
#include <unordered_map>

namespace pelicarte {

namespace {

// The tokens of the work that runs, by its running flag.
struct Running {
    std::mutex lock;
    std::unordered_map<const bool*, CancellationToken> tokens;
};

Running& running() {
    static Running all;
    return all;
}

QCoro::Task<void> run(TaskHandle::Body body, CancellationToken cancellation,
                      std::shared_ptr<bool> isRunning) {
    *isRunning = true;
    {
        const std::lock_guard guard(running().lock);
        running().tokens.emplace(isRunning.get(), cancellation);
    }
    try {
        co_await body(cancellation);
    } catch (...) {
    }
    {
        const std::lock_guard guard(running().lock);
        running().tokens.erase(isRunning.get());
    }
    *isRunning = false;
}

std::vector<CancellationToken> runningTokens() {
    const std::lock_guard guard(running().lock);
    std::vector<CancellationToken> tokens;
    for (const auto& entry : running().tokens)
        tokens.push_back(entry.second);
    return tokens;
}

} // namespace

TaskHandle TaskHandle::start(Body body) {
    TaskHandle handle;
    // The task object may go: the coroutine keeps running and frees itself when it ends.
    run(std::move(body), handle.m_cancellation, handle.m_running);
    return handle;
}

void TaskHandle::cancel() const {
    m_cancellation.cancel();
}

bool TaskHandle::isRunning() const {
    return *m_running;
}

bool TaskHandle::stopAll(std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    // Events already posted may resume frames that no token or outside wait counts (a wait whose
    // timer or reply was destroyed resumes from a fresh event): they run at least once.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (;;) {
        // Cancelled outside the lock: a callback may end its work, which unregisters it.
        const std::vector<CancellationToken> tokens = runningTokens();
        // Work awaiting another thread's job counts too: it resumes through this loop.
        if (tokens.empty() && OutsideWaits::count() == 0)
            return true;
        if (deadline.hasExpired())
            return false;
        for (const CancellationToken& token : tokens)
            token.cancel();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

QCoro::Task<void> cancellableSleep(std::chrono::nanoseconds duration,
                                   CancellationToken cancellation) {
    cancellation.throwIfCancelled();
    const auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(true);
    timer->setInterval(std::chrono::ceil<std::chrono::milliseconds>(duration));
    // A cancellation fires the timer at once; one arriving after the sleep finds it gone. The
    // cancelling thread may be another one: the timer is restarted on its own thread, as a timer
    // touched from elsewhere neither stops nor starts.
    cancellation.onCancel([weak = std::weak_ptr<QTimer>(timer)] {
        if (const auto alive = weak.lock())
            QMetaObject::invokeMethod(alive.get(), [weak] {
                if (const auto own = weak.lock())
                    own->start(0);
            });
    });
    timer->start();
    co_await TimerTimeout(*timer);
    cancellation.throwIfCancelled();
}

} // namespace pelicarte
