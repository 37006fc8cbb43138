/*
 * The event dispatcher stands in for the thread: current() records it on suspension, and resume()
 * posts to it.
 */
#include "PelicarteCore/concurrency/AwaitingThread.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QThread>

namespace pelicarte {

AwaitingThread AwaitingThread::current() {
    AwaitingThread result;
    result.m_dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    return result;
}

void AwaitingThread::resume(std::coroutine_handle<> handle) const {
    // The QPointer turns null once the dispatcher is destroyed; the coroutine then continues on
    // the calling thread.
    if (QObject* const dispatcher = m_dispatcher.data()) {
        QMetaObject::invokeMethod(
            dispatcher, [handle] { handle.resume(); }, Qt::QueuedConnection);
        return;
    }
    handle.resume();
}

} // namespace pelicarte
