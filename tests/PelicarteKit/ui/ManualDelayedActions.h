/*
 * Runs delayed actions without real waiting: schedule() files an entry under its due time, and
 * advance() takes out the earliest due one again and again until none is left in the span.
 */
#pragma once

#include "PelicarteKit/ui/DelayedActionScheduling.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace pelicarte::testing {

// Delayed actions on a clock the test moves: advance() runs every action that falls due, in time
// order, including those scheduled while it runs.
class ManualDelayedActions : public DelayedActionScheduling {
public:
    using ms = std::chrono::milliseconds;

    std::shared_ptr<DelayedAction> schedule(ms delay, QObject* context,
                                            std::function<void()> action) override {
        auto entry =
            std::make_shared<Entry>(m_now + delay, m_sequence++, context, std::move(action));
        m_entries.push_back(entry);
        return entry;
    }

    ms now() const { return m_now; }

    void advance(ms by) {
        const ms until = m_now + by;
        // Looks afresh on every turn. From 0, advance(100) runs an action due at 30; if that
        // schedules another 50 ms on, it is due at 80 and runs too, while one 80 ms on, due at
        // 110, stays.
        while (const std::shared_ptr<Entry> next = nextDue(until)) {
            m_now = next->due;
            // Cleared before the action runs, so the next nextDue() drops the entry instead of
            // running it again.
            next->pending = false;
            if (next->context)
                next->action();
        }
        m_now = until;
    }

private:
    struct Entry : DelayedAction {
        Entry(ms at, int order, QObject* owner, std::function<void()> run)
            : due(at), sequence(order), context(owner), action(std::move(run)) {}
        void cancel() override { pending = false; }
        // A destroyed or null context ends the wait just as cancel() does.
        bool isPending() const override { return pending && !context.isNull(); }

        ms due;
        int sequence;
        QPointer<QObject> context;
        std::function<void()> action;
        bool pending = true;
    };

    std::shared_ptr<Entry> nextDue(ms until) {
        std::erase_if(m_entries, [](const auto& e) { return !e->isPending(); });
        const auto next =
            std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
                // The sequence breaks ties: equal due times run in scheduling order.
                return std::pair(a->due, a->sequence) < std::pair(b->due, b->sequence);
            });
        if (next == m_entries.end() || (*next)->due > until)
            return nullptr;
        return *next;
    }

    ms m_now{0};
    int m_sequence = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace pelicarte::testing
