/*
 * Runs delayed actions on one background thread shared by every scheduler object. schedule wraps
 * the action in a WorkItem, queues it by due time and hands the same item back, so cancelling it
 * sets a flag that the timer thread reads just before running. Cancelled items stay queued until
 * they are due. Actions run one after another, so a slow one delays those behind it.
 */
#include "PelicarteCore/process/SystemCommandDeadlineScheduling.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace pelicarte {

namespace {

using Clock = std::chrono::steady_clock;

class WorkItem : public SystemCommandScheduledAction {
public:
    explicit WorkItem(std::function<void()> action) : m_action(std::move(action)) {}
    void cancel() override { m_cancelled = true; }
    void perform() {
        if (!m_cancelled)
            m_action();
    }

private:
    const std::function<void()> m_action;
    std::atomic<bool> m_cancelled = false;
};

// Deadlines ordered by time; the thread sleeps until the earliest one and runs it unlocked.
class TimerThread {
public:
    TimerThread() : m_thread([this] { loop(); }) {}
    ~TimerThread() {
        {
            const std::lock_guard guard(m_lock);
            // Set under the lock so that loop cannot miss the wake-up between testing the flag and
            // going to sleep.
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void add(Clock::time_point when, std::shared_ptr<WorkItem> item) {
        {
            const std::lock_guard guard(m_lock);
            m_items.emplace(when, std::move(item));
        }
        m_wake.notify_all();
    }

    static TimerThread& shared() {
        static TimerThread instance;
        return instance;
    }

private:
    void loop() {
        std::unique_lock guard(m_lock);
        while (!m_stopping) {
            if (m_items.empty()) {
                m_wake.wait(guard);
                continue;
            }
            const auto first = m_items.begin();
            if (first->first > Clock::now()) {
                // A new item also ends this wait, and the loop then looks up the earliest deadline
                // again.
                m_wake.wait_until(guard, first->first);
                continue;
            }
            const std::shared_ptr<WorkItem> item = first->second;
            m_items.erase(first);
            // The lock is not recursive, so an action that schedules another would deadlock if it
            // ran locked.
            guard.unlock();
            item->perform();
            guard.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::multimap<Clock::time_point, std::shared_ptr<WorkItem>> m_items;
    bool m_stopping = false;
    // Declared last so that the lock, queue and flag exist before loop starts using them.
    std::thread m_thread;
};

} // namespace

std::shared_ptr<SystemCommandScheduledAction>
DispatchSystemCommandScheduler::schedule(double seconds, std::function<void()> action) {
    auto item = std::make_shared<WorkItem>(std::move(action));
    const auto delay = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(seconds < 0 ? 0 : seconds));
    TimerThread::shared().add(Clock::now() + delay, item);
    return item;
}

} // namespace pelicarte
