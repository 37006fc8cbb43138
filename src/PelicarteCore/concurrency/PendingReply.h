#pragma once

#include <QPointer>

#include <coroutine>
#include <memory>

class QNetworkReply;

namespace pelicarte {

// A network reply that a coroutine owns and awaits; it is deleted later, from the event loop,
// once the owner is done with it. Awaiting it resumes when the reply finishes, or, when the
// manager that owns it goes first (Qt then deletes the reply without `finished`), from a fresh
// event after that deletion, so the awaiting frame never stays suspended for good. The await
// yields whether the reply is still there to read.
class PendingReply {
public:
    explicit PendingReply(QNetworkReply* reply);
    ~PendingReply();
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    // Null once its manager has deleted it.
    QNetworkReply* get() const { return m_reply.data(); }
    QNetworkReply* operator->() const { return m_reply.data(); }
    QNetworkReply& operator*() const { return *m_reply; }

    // Awaits its end in place (the awaiter refers to this object, which must outlive the wait).
    class End {
    public:
        explicit End(PendingReply& owner) : m_owner(owner) {}
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiting);
        bool await_resume() const noexcept { return !m_owner.m_reply.isNull(); }

    private:
        PendingReply& m_owner;
    };
    End operator co_await() & { return End(*this); }

private:
    static void resume(const std::weak_ptr<std::coroutine_handle<>>& weak);

    QPointer<QNetworkReply> m_reply;
    std::shared_ptr<std::coroutine_handle<>> m_waiting =
        std::make_shared<std::coroutine_handle<>>();
};

} // namespace pelicarte
