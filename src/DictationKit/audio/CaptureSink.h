#pragma once

#include <QIODevice>

#include <functional>

namespace dictation {

// The device an audio source writes its captured bytes into; hands every write on at once.
class CaptureSink : public QIODevice {
    Q_OBJECT
public:
    explicit CaptureSink(std::function<void(const QByteArray&)> onBytes)
        : onBytes_(std::move(onBytes)) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    std::function<void(const QByteArray&)> onBytes_;
};

} // namespace dictation
