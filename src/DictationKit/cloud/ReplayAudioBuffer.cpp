/*
 * Keeps timed audio chunks, oldest first, and drops from the front those that fall outside a
 * window counted back from the newest chunk.
 */
#include "DictationKit/cloud/ReplayAudioBuffer.h"

namespace dictation {

void ReplayAudioBuffer::append(const QByteArray& chunk, const QDateTime& at, bool reconnecting) {
    frames.append({chunk, at});
    const double window = reconnecting ? maxGap : rollingWindow;
    const QDateTime cutoff = at.addMSecs(-qint64(window * 1000));
    qsizetype expired = 0;
    // With the 1.5 s window and a chunk at 10.0 s, frames before 8.5 s go and one at exactly 8.5 s
    // stays.
    while (expired < frames.size() && frames[expired].at < cutoff)
        ++expired;
    if (expired > 0 && reconnecting)
        droppedDuringGap = true;
    frames.remove(0, expired);
}

} // namespace dictation
