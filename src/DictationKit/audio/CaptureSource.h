#pragma once

#include <QByteArray>
#include <QObject>

namespace dictation {

// Where a live backend's audio comes from: every capture buffer, converted to 16 kHz mono
// signed 16-bit PCM (possibly empty when it could not be converted), with the buffer's peak
// level, delivered on the owner's thread in capture order.
class CaptureSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Throws DictationError or DomainError when capture cannot begin.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

signals:
    void captured(const QByteArray& pcm, float peak);
};

} // namespace dictation
