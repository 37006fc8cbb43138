/*
 * Parks the awaiting coroutine's handle in a shared slot that both the reply's end and its
 * destruction try to resume. The signal handlers hold the slot weakly, so once the PendingReply is
 * gone they do nothing.
 */
#include "PelicarteCore/concurrency/PendingReply.h"

#include <QNetworkReply>
#include <QTimer>

namespace pelicarte {

PendingReply::PendingReply(QNetworkReply* reply) : m_reply(reply) {}

PendingReply::~PendingReply() {
    if (m_reply)
        m_reply->deleteLater();
}

bool PendingReply::End::await_ready() const noexcept {
    return !m_owner.m_reply || m_owner.m_reply->isFinished();
}

void PendingReply::End::await_suspend(std::coroutine_handle<> waiting) {
    *m_owner.m_waiting = waiting;
    const std::weak_ptr<std::coroutine_handle<>> weak = m_owner.m_waiting;
    QNetworkReply* const reply = m_owner.m_reply.data();
    QObject::connect(reply, &QNetworkReply::finished, [weak] { resume(weak); });
    // Resuming inside the destructor would run the coroutine in the middle of its manager's
    // teardown.
    QObject::connect(reply, &QObject::destroyed,
                     [weak] { QTimer::singleShot(0, [weak] { resume(weak); }); });
}

// The slot is emptied before resuming: a reply usually finishes and is destroyed later, and the
// second signal must not resume the same handle again.
void PendingReply::resume(const std::weak_ptr<std::coroutine_handle<>>& weak) {
    if (const auto waiting = weak.lock())
        if (const auto handle = std::exchange(*waiting, {}))
            handle.resume();
}

} // namespace pelicarte
