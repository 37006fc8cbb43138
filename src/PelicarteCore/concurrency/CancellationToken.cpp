/*
 * Copies of a token share one locked state, and callbacks run outside that lock, so they may use
 * the same token without deadlock.
 */
#include "PelicarteCore/concurrency/CancellationToken.h"

#include <mutex>
#include <vector>

namespace pelicarte {

// Once cancelled is set, the callback list stays empty: cancel() takes the list in the same locked
// step, and onCancel() no longer adds to it.
struct CancellationToken::State {
    std::mutex lock;
    bool cancelled = false;
    std::vector<std::function<void()>> callbacks;
};

CancellationToken::CancellationToken() : m_state(std::make_shared<State>()) {}

void CancellationToken::cancel() const {
    std::vector<std::function<void()>> callbacks;
    {
        const std::lock_guard guard(m_state->lock);
        // A second cancel returns here, possibly while the first is still running callbacks on
        // another thread.
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
        callbacks.swap(m_state->callbacks);
    }
    for (const auto& callback : callbacks)
        callback();
}

bool CancellationToken::isCancelled() const {
    const std::lock_guard guard(m_state->lock);
    return m_state->cancelled;
}

void CancellationToken::throwIfCancelled() const {
    if (isCancelled())
        throw CancellationError();
}

void CancellationToken::onCancel(std::function<void()> callback) const {
    {
        const std::lock_guard guard(m_state->lock);
        if (!m_state->cancelled) {
            m_state->callbacks.push_back(std::move(callback));
            return;
        }
    }
    callback();
}

CancellationToken CancellationToken::child() const {
    CancellationToken result;
    // The parent holds the child's state only weakly, so long-lived parents do not pile up state.
    onCancel([weak = std::weak_ptr<State>(result.m_state)] {
        // If the child's state is already gone there is nothing to cancel; otherwise a temporary
        // token is pointed at it to reuse cancel().
        if (const auto state = weak.lock()) {
            CancellationToken token;
            token.m_state = state;
            token.cancel();
        }
    });
    return result;
}

} // namespace pelicarte
