/*
 * Runs microphone capture on a dedicated thread while callers stay on their own. The constructor
 * moves a worker there and starts the thread's event loop; start() and stop() run on that loop and
 * block until done, so neither may be called from the capture thread itself.
 */
#include "DictationKit/audio/AudioCapture.h"

#include "DictationKit/audio/AudioCaptureWorker.h"
#include "DictationKit/backend/DictationError.h"

namespace dictation {

AudioCapture::AudioCapture(QAudioDevice device, QObject* parent) : CaptureSource(parent) {
    thread_.setObjectName(QStringLiteral("dictation-capture"));
    auto worker = std::make_unique<AudioCaptureWorker>(std::move(device));
    worker->moveToThread(&thread_);
    worker_ = worker.release();
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    // Queued: buffers reach the owner's thread in capture order.
    connect(worker_, &AudioCaptureWorker::captured, this, &CaptureSource::captured,
            Qt::QueuedConnection);
    thread_.start();
}

AudioCapture::~AudioCapture() {
    // Comes before quit() because the blocking call inside needs the capture thread's event loop
    // to be still running.
    stop();
    thread_.quit();
    thread_.wait();
}

void AudioCapture::start() {
    QString failure;
    QMetaObject::invokeMethod(
        worker_, [&] { failure = worker_->start(); }, Qt::BlockingQueuedConnection);
    if (!failure.isEmpty())
        throw DomainError{QStringLiteral("Dictation"), 0, failure};
    running_ = true;
}

void AudioCapture::stop() {
    if (!running_)
        return;
    running_ = false;
    QMetaObject::invokeMethod(
        worker_, [this] { worker_->stop(); }, Qt::BlockingQueuedConnection);
}

} // namespace dictation
