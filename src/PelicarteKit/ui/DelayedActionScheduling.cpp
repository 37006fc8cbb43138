/*
 * Runs a callback once after a delay through a single-shot QTimer parented to the context, and
 * returns a handle that can stop it earlier.
 */
#include "PelicarteKit/ui/DelayedActionScheduling.h"

#include <QPointer>
#include <QTimer>

namespace pelicarte {

namespace {

class TimerDelayedAction : public DelayedAction {
public:
    explicit TimerDelayedAction(QTimer* timer) : m_timer(timer) {}
    void cancel() override {
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
        }
        m_timer = nullptr;
    }
    bool isPending() const override { return m_timer && m_timer->isActive(); }

private:
    // Cleared when the timer is deleted, whether after firing or with its context, so a handle
    // kept longer reads as not pending.
    QPointer<QTimer> m_timer;
};

class TimerDelayedActionScheduling : public DelayedActionScheduling {
public:
    std::shared_ptr<DelayedAction> schedule(std::chrono::milliseconds delay, QObject* context,
                                            std::function<void()> action) override {
        auto* const timer = new QTimer(context);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
            // Deletion is deferred to the event loop, so the timer and this closure outlast the
            // action called next.
            timer->deleteLater();
            action();
        });
        timer->start(delay);
        return std::make_shared<TimerDelayedAction>(timer);
    }
};

} // namespace

DelayedActionScheduling& DelayedActionScheduling::timers() {
    static TimerDelayedActionScheduling scheduling;
    return scheduling;
}

} // namespace pelicarte
