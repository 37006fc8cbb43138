#pragma once

#include <QPointer>

#include <coroutine>

class QObject;

namespace pelicarte {

// The thread a coroutine suspended on. Work finished on another thread (the SSH session worker,
// a channel reader) resumes the coroutine through this thread's event loop, so callers on the
// GUI thread stay on it.
class AwaitingThread {
public:
    static AwaitingThread current();

    // Posts the resumption to the thread's event loop; resumes inline when the thread has none.
    void resume(std::coroutine_handle<> handle) const;

private:
    QPointer<QObject> m_dispatcher;
};

} // namespace pelicarte
