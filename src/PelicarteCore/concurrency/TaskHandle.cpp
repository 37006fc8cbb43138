#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QTimer>

#include <QCoro/QCoroSignal>

namespace pelicarte {

namespace {

QCoro::Task<void> run(TaskHandle::Body body, CancellationToken cancellation,
                      std::shared_ptr<bool> running) {
    *running = true;
    try {
        co_await body(cancellation);
    } catch (...) {
    }
    *running = false;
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
    co_await qCoro(timer.get(), &QTimer::timeout);
    cancellation.throwIfCancelled();
}

} // namespace pelicarte
