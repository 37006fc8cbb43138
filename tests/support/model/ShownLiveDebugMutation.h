#pragma once

#include "PelicarteKit/livedebug/PendingLiveDebugMutationReading.h"

namespace pelicarte::testing {

// The waiting change a main window shows: the model's as it comes, or one the test writes in its
// place (a plan the planner would refuse, a change replacing another while it waits).
class ShownLiveDebugMutation final : public PendingLiveDebugMutationReading {
public:
    explicit ShownLiveDebugMutation(const PendingLiveDebugMutationReading& live) {
        live.pendingLiveDebugMutation().subscribe(
            &m_pending, [this](const std::optional<PendingLiveDebugMutation>& pending) {
                m_pending.set(pending);
            });
    }

    const Published<std::optional<PendingLiveDebugMutation>>&
    pendingLiveDebugMutation() const override {
        return m_pending;
    }
    void show(std::optional<PendingLiveDebugMutation> pending) {
        m_pending.set(std::move(pending));
    }

private:
    Published<std::optional<PendingLiveDebugMutation>> m_pending;
};

} // namespace pelicarte::testing
