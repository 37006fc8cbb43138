#pragma once

#include <QByteArray>

#include <cstdint>

namespace pelicarte {

// Decides from a fresh terminal's inbound bytes whether the remote program has drawn its screen:
// a full-screen paint sequence, or enough escape-heavy volume. Not thread-safe; its channel
// guards it.
class ScreenDrawAccumulator {
public:
    static constexpr std::int64_t volumeByteThreshold = 1024;
    static constexpr std::int64_t volumeEscapeThreshold = 16;

    void ingest(const QByteArray& data);
    bool drew() const;

private:
    // Long enough to hold ESC [ ? 1 0 4 9 h split across chunks.
    static constexpr qsizetype tailLength = 8;

    static bool containsPaintMarker(const QByteArray& bytes);

    std::int64_t m_byteCount = 0;
    std::int64_t m_escapeByteCount = 0;
    bool m_sawPaintMarker = false;
    QByteArray m_tail;
};

} // namespace pelicarte
