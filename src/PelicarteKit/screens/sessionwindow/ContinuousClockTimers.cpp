#include "PelicarteKit/screens/sessionwindow/ContinuousClockTimers.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <time.h>

namespace pelicarte {

namespace {

using namespace std::chrono;

// Wakes at most every longestNap and runs its action once the continuous clock passes the
// deadline.
class ContinuousClockAction : public QObject,
                              public DelayedAction,
                              public std::enable_shared_from_this<ContinuousClockAction> {
public:
    ContinuousClockAction(nanoseconds deadline, QObject* context, std::function<void()> action)
        : m_deadline(deadline), m_context(context), m_action(std::move(action)) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { wake(); });
    }

    // Pending actions keep themselves alive, as the event loop's timers do.
    void hold() { m_self = shared_from_this(); }

    void arm() {
        const nanoseconds left = m_deadline - ContinuousClockTimers::now();
        const auto nap = std::clamp(ceil<milliseconds>(left), milliseconds(0),
                                    ContinuousClockTimers::longestNap);
        m_timer.start(nap);
    }

    void cancel() override {
        const auto keepAlive = shared_from_this();
        m_timer.stop();
        m_action = nullptr;
        m_self.reset();
    }
    bool isPending() const override { return m_action && m_context; }

private:
    void wake() {
        if (!isPending())
            return;
        if (ContinuousClockTimers::now() < m_deadline) {
            arm();
            return;
        }
        // The action may drop the last outside reference to this object.
        const auto keepAlive = shared_from_this();
        const std::function<void()> action = std::move(m_action);
        m_action = nullptr;
        m_self.reset();
        action();
    }

    nanoseconds m_deadline;
    QPointer<QObject> m_context;
    std::function<void()> m_action;
    QTimer m_timer;
    std::shared_ptr<ContinuousClockAction> m_self;
};

} // namespace

std::shared_ptr<DelayedAction> ContinuousClockTimers::schedule(milliseconds delay, QObject* context,
                                                               std::function<void()> action) {
    auto scheduled =
        std::make_shared<ContinuousClockAction>(now() + delay, context, std::move(action));
    // The timer's owner lives as long as the context or the handle, whichever keeps it.
    QObject::connect(context, &QObject::destroyed, scheduled.get(),
                     [weak = std::weak_ptr(scheduled)] {
                         if (const auto alive = weak.lock())
                             alive->cancel();
                     });
    scheduled->hold();
    scheduled->arm();
    return scheduled;
}

ContinuousClockTimers& ContinuousClockTimers::shared() {
    static ContinuousClockTimers timers;
    return timers;
}

nanoseconds ContinuousClockTimers::now() {
    timespec reading{};
    clock_gettime(CLOCK_BOOTTIME, &reading);
    return seconds(reading.tv_sec) + nanoseconds(reading.tv_nsec);
}

} // namespace pelicarte
