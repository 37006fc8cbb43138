#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>

namespace dictation {

// The audio a cloud stream can send again after a reconnect: the last moments while the
// connection is healthy, everything up to a limit while it is down.
struct ReplayAudioBuffer {
    struct Frame {
        QByteArray data;
        QDateTime at;
        bool operator==(const Frame&) const = default;
    };

    double rollingWindow = 1.5;
    double maxGap = 300;
    QList<Frame> frames;
    bool droppedDuringGap = false;

    void append(const QByteArray& chunk, const QDateTime& at, bool reconnecting);
};

} // namespace dictation
