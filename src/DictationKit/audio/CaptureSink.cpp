/*
 * Passes written bytes straight to a callback, synchronously on the writing thread, and refuses
 * reads.
 */
#include "DictationKit/audio/CaptureSink.h"

namespace dictation {

qint64 CaptureSink::readData(char* data, qint64 maxSize) {
    (void)data;
    (void)maxSize;
    return -1;
}

qint64 CaptureSink::writeData(const char* data, qint64 size) {
    onBytes_(QByteArray(data, qsizetype(size)));
    return size;
}

} // namespace dictation
