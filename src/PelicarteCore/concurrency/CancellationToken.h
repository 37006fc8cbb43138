#pragma once

#include <exception>
#include <functional>
#include <memory>

namespace pelicarte {

// Thrown when work ends because its caller cancelled it. Optional forms never swallow it.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "the operation was cancelled"; }
};

// Cooperative cancellation passed explicitly down to the work it may stop. Copies share one
// state; a default-made token is live and can be cancelled like any other.
class CancellationToken {
public:
    CancellationToken();

    void cancel() const;
    bool isCancelled() const;
    void throwIfCancelled() const;

    // Runs once when the token is cancelled, at once when it already is. The callback runs on
    // the cancelling thread and must not block.
    void onCancel(std::function<void()> callback) const;

    // A token cancelled with this one, but which can also be cancelled on its own.
    CancellationToken child() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace pelicarte
