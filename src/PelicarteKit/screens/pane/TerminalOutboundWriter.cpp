#include "PelicarteKit/screens/pane/TerminalOutboundWriter.h"

#include "PelicarteCore/concurrency/CrossThreadResult.h"

namespace pelicarte {

namespace {

// Runs on the writer thread; the awaiting side resumes on its own (GUI) thread.
QCoro::Task<void> sendAndDeliver(std::shared_ptr<SSHTerminalChannel> channel, QByteArray bytes,
                                 std::shared_ptr<CrossThreadResult<void>> sent) {
    try {
        co_await channel->send(bytes);
        sent->deliverValue();
    } catch (...) {
        sent->deliverError(std::current_exception());
    }
}

} // namespace

TerminalOutboundWriter::TerminalOutboundWriter() = default;

void TerminalOutboundWriter::enqueue(Write write) {
    m_state->writes.push_back(std::move(write));
    if (!std::exchange(m_state->draining, true))
        drain(m_state);
}

void TerminalOutboundWriter::enqueueSend(std::shared_ptr<SSHTerminalChannel> channel,
                                         QByteArray bytes, Completion completion) {
    enqueue([state = std::weak_ptr(m_state), channel = std::move(channel), bytes = std::move(bytes),
             completion = std::move(completion)]() -> QCoro::Task<void> {
        std::exception_ptr error;
        if (const std::shared_ptr<State> alive = state.lock()) {
            try {
                co_await sendInTurn(alive, channel, bytes);
            } catch (...) {
                error = std::current_exception();
            }
        }
        completion(error);
    });
}

QCoro::Task<void> TerminalOutboundWriter::drain(std::shared_ptr<State> state) {
    while (!state->writes.empty()) {
        const Write next = std::move(state->writes.front());
        state->writes.pop_front();
        try {
            co_await next();
        } catch (...) {
        }
    }
    state->draining = false;
}

QCoro::Task<void> TerminalOutboundWriter::sendInTurn(std::shared_ptr<State> state,
                                                     std::shared_ptr<SSHTerminalChannel> channel,
                                                     QByteArray bytes) {
    // A send that never blocks goes out from here: a keystroke then crosses one thread, not two.
    if (dynamic_cast<const SSHTerminalChannelQueuedSending*>(channel.get())) {
        co_await channel->send(bytes);
        co_return;
    }
    auto sent = std::make_shared<CrossThreadResult<void>>();
    state->thread.post([channel = std::move(channel), bytes = std::move(bytes), sent]() mutable {
        sendAndDeliver(std::move(channel), std::move(bytes), sent);
    });
    co_await sent->value();
}

} // namespace pelicarte
