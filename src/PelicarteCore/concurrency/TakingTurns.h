#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <memory>

namespace pelicarte {

// Work that must never overlap takes turns: one holder at a time, the others waiting in the
// order they came. One thread only (the GUI thread); a turn ends when its Turn is let go.
class TakingTurns : public std::enable_shared_from_this<TakingTurns> {
public:
    // Held while the work runs; letting it go hands the turn to the next in line.
    class Turn {
    public:
        Turn() = default;
        explicit Turn(std::shared_ptr<TakingTurns> turns) : m_turns(std::move(turns)) {}
        Turn(Turn&&) noexcept = default;
        Turn& operator=(Turn&& other) noexcept;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn();

    private:
        std::shared_ptr<TakingTurns> m_turns;
    };

    // The turn, once every earlier holder let go of theirs.
    QCoro::Task<Turn> take();

private:
    class Awaiter {
    public:
        explicit Awaiter(TakingTurns& turns) : m_turns(turns) {}
        bool await_ready();
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() {}

    private:
        TakingTurns& m_turns;
    };

    void handOn();

    bool m_taken = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};

} // namespace pelicarte
