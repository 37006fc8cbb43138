#pragma once

#include "PelicarteKit/events/Sleeping.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/concurrency/TimerTimeout.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace pelicarte::testing {

// A sleep on a virtual timeline: sleeps end only when the test advances time past them, in
// deadline order, each moving the given clock to its deadline. Cancelled sleeps end at once.
class ManualSleeper final : public Sleeping {
public:
    explicit ManualSleeper(QDateTime& clock) : m_clock(clock), m_start(clock) {}

    QCoro::Task<void> sleep(std::chrono::nanoseconds duration,
                            CancellationToken cancellation) override {
        cancellation.throwIfCancelled();
        requested.push_back(duration);
        const auto wake = std::make_shared<QTimer>();
        wake->setSingleShot(true);
        wake->setInterval(0);
        m_pending.push_back({m_clock.addMSecs(duration.count() / 1'000'000), wake});
        cancellation.onCancel([weak = std::weak_ptr<QTimer>(wake)] {
            if (const auto alive = weak.lock())
                alive->start();
        });
        co_await TimerTimeout(*wake);
        cancellation.throwIfCancelled();
    }

    auto function() {
        return [this](std::chrono::nanoseconds duration, CancellationToken cancellation) {
            return sleep(duration, std::move(cancellation));
        };
    }

    // The sleeps as the model's features take them.
    std::shared_ptr<Sleeping> sleeping() { return std::make_shared<Lane>(*this); }

    // Moves time forward, waking every sleep due on the way in deadline order.
    void advance(std::chrono::milliseconds by) {
        const QDateTime target = m_clock.addMSecs(by.count());
        drain();
        for (;;) {
            std::erase_if(m_pending, [](const Pending& p) { return p.wake.expired(); });
            const auto due = std::min_element(
                m_pending.begin(), m_pending.end(),
                [](const Pending& a, const Pending& b) { return a.deadline < b.deadline; });
            if (due == m_pending.end() || due->deadline > target)
                break;
            m_clock = std::max(m_clock, due->deadline);
            const auto wake = due->wake.lock();
            m_pending.erase(due);
            wake->start();
            drain();
        }
        m_clock = target;
        drain();
    }

    // Seconds since the sleeper was made.
    double elapsed() const { return m_start.msecsTo(m_clock) / 1000.0; }

    static void drain() {
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    }

    std::vector<std::chrono::nanoseconds> requested;

private:
    class Lane final : public Sleeping {
    public:
        explicit Lane(ManualSleeper& sleeper) : m_sleeper(sleeper) {}
        QCoro::Task<void> sleep(std::chrono::nanoseconds duration,
                                CancellationToken cancellation) override {
            return m_sleeper.sleep(duration, std::move(cancellation));
        }

    private:
        ManualSleeper& m_sleeper;
    };

    struct Pending {
        QDateTime deadline;
        std::weak_ptr<QTimer> wake;
    };

    QDateTime& m_clock;
    const QDateTime m_start;
    std::vector<Pending> m_pending;
};

} // namespace pelicarte::testing
