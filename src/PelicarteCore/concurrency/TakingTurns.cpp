#include "PelicarteCore/concurrency/TakingTurns.h"

#include "PelicarteCore/concurrency/AwaitingThread.h"

#include <utility>

namespace pelicarte {

TakingTurns::Turn& TakingTurns::Turn::operator=(Turn&& other) noexcept {
    if (this != &other) {
        if (m_turns)
            m_turns->handOn();
        m_turns = std::move(other.m_turns);
    }
    return *this;
}

TakingTurns::Turn::~Turn() {
    if (m_turns)
        m_turns->handOn();
}

QCoro::Task<TakingTurns::Turn> TakingTurns::take() {
    std::shared_ptr<TakingTurns> self = shared_from_this();
    co_await Awaiter(*self);
    co_return Turn(std::move(self));
}

bool TakingTurns::Awaiter::await_ready() {
    if (m_turns.m_taken)
        return false;
    m_turns.m_taken = true;
    return true;
}

void TakingTurns::Awaiter::await_suspend(std::coroutine_handle<> handle) {
    m_turns.m_waiting.push_back(handle);
}

// The next in line resumes from the event loop, not inside the work that let go: the turn is
// theirs meanwhile, so nobody can slip in before them.
void TakingTurns::handOn() {
    if (m_waiting.empty()) {
        m_taken = false;
        return;
    }
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    AwaitingThread::current().resume(next);
}

} // namespace pelicarte
