/*
 * Watches terminal output for signs that a program has painted its screen. Each chunk adds to the
 * byte and escape counts and, until a marker is found, is scanned together with the last bytes
 * before it. Once a marker is found the answer stays true and scanning stops.
 */
#include "PelicarteCore/channel/ScreenDrawAccumulator.h"

namespace pelicarte {

namespace {

constexpr char escape = 0x1b;

bool isParameterByte(char byte) {
    return (byte >= '0' && byte <= '9') || byte == ';' || byte == '?';
}

} // namespace

void ScreenDrawAccumulator::ingest(const QByteArray& data) {
    if (data.isEmpty())
        return;
    m_byteCount += data.size();
    // Only the new data is counted, not the joined tail, so no escape counts twice.
    m_escapeByteCount += data.count(escape);
    if (m_sawPaintMarker)
        return;
    const QByteArray scanned = m_tail + data;
    if (containsPaintMarker(scanned)) {
        m_sawPaintMarker = true;
        m_tail.clear();
        return;
    }
    m_tail = scanned.right(tailLength);
}

bool ScreenDrawAccumulator::drew() const {
    return m_sawPaintMarker ||
           (m_byteCount >= volumeByteThreshold && m_escapeByteCount >= volumeEscapeThreshold);
}

bool ScreenDrawAccumulator::containsPaintMarker(const QByteArray& bytes) {
    const qsizetype size = bytes.size();
    for (qsizetype start = 0; start < size; ++start) {
        if (bytes[start] != escape)
            continue;
        // A sequence cut off here is no marker yet; the tail kept by ingest lets the next chunk
        // complete it.
        if (start + 1 >= size)
            return false;
        if (bytes[start + 1] != '[')
            continue;
        qsizetype index = start + 2;
        if (index >= size)
            return false;
        bool sawDigit = false;
        while (index < size && isParameterByte(bytes[index])) {
            sawDigit = sawDigit || (bytes[index] >= '0' && bytes[index] <= '9');
            ++index;
        }
        if (index >= size)
            return false;
        const char finalByte = bytes[index];
        if (finalByte == 'J')
            return true;
        if (finalByte == 'h' && bytes.mid(start + 2, index - start - 2) == "?1049")
            return true;
        // ESC [ 1;24r sets a scroll region and counts, while a bare ESC [ r has no digit and does
        // not.
        if (finalByte == 'r' && sawDigit)
            return true;
    }
    return false;
}

} // namespace pelicarte
