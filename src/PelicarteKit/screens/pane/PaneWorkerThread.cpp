#include "PelicarteKit/screens/pane/PaneWorkerThread.h"

#include <QObject>
#include <QThread>

namespace pelicarte {

PaneWorkerThread::PaneWorkerThread(const char* name)
    : m_thread(new QThread), m_context(new QObject) {
    m_thread->setObjectName(QString::fromLatin1(name));
    m_context->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

PaneWorkerThread::~PaneWorkerThread() {
    // Queued behind the work and resumptions already posted, so that those run before the loop
    // ends: a coroutine resumed on the thread after that would never free its frame.
    QMetaObject::invokeMethod(
        m_context, [thread = m_thread] { thread->quit(); }, Qt::QueuedConnection);
}

void PaneWorkerThread::post(std::function<void()> work) const {
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}

} // namespace pelicarte
