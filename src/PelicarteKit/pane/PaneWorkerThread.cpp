/*
 * Runs queued work in order on a named thread, through a context object that lives there.
 */
#include "PelicarteKit/pane/PaneWorkerThread.h"

#include <QObject>
#include <QThread>

namespace pelicarte {

PaneWorkerThread::PaneWorkerThread(const char* name)
    : m_thread(new QThread), m_context(new QObject) {
    m_thread->setObjectName(QString::fromLatin1(name));
    m_context->moveToThread(m_thread);
    // Both objects delete themselves once the thread has finished, so nobody has to wait for it.
    QObject::connect(m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

PaneWorkerThread::~PaneWorkerThread() {
    // Only asks the event loop to stop; work already running may outlive this object.
    m_thread->quit();
}

void PaneWorkerThread::post(std::function<void()> work) const {
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}

} // namespace pelicarte
