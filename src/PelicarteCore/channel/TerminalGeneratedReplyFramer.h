#pragma once

#include "PelicarteCore/channel/TerminalReplyMode.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <optional>

namespace pelicarte {

// Cuts the emulator's reply bytes into whole escape sequences. Recognised replies pass only in
// the live full-screen mode; anything else passes byte by byte in every mode. An unterminated
// reply is held back until it completes, grows past the size limit or outlives the age limit.
// Not thread-safe: its gate calls it one operation at a time.
class TerminalGeneratedReplyFramer {
public:
    static constexpr std::int64_t defaultMaxBufferedBytes = 4096;
    static constexpr double defaultMaxAge = 1.0;

    TerminalGeneratedReplyFramer(std::int64_t maxBufferedBytes = defaultMaxBufferedBytes,
                                 double maxAge = defaultMaxAge);

    // The bytes to write now, possibly none.
    QByteArray ingest(const QByteArray& bytes, std::uint64_t generation, TerminalReplyMode mode,
                      const QDateTime& now);
    void reset();
    // Gives up on bytes held for at least maxAge. They are returned for writing only in the live
    // full-screen mode: elsewhere they would land at a shell prompt as typed input.
    QByteArray flushIfExpired(const QDateTime& now, TerminalReplyMode mode);

    bool holdsBytes() const { return !m_buffered.isEmpty(); }
    std::int64_t maxBufferedBytes() const { return m_maxBufferedBytes; }
    double maxAge() const { return m_maxAge; }

private:
    enum class Verdict { complete, incomplete, notAReply };
    struct ParseResult {
        Verdict verdict;
        qsizetype length = 0;
    };

    static ParseResult replyLength(const char* bytes, qsizetype size);
    static ParseResult csiReplyLength(const char* bytes, qsizetype size, qsizetype payloadStart);
    static ParseResult scanString(const char* bytes, qsizetype size, qsizetype start,
                                  bool bellEnds);

    bool isExpired(const QDateTime& now) const;
    // Held-back bytes given up on: written only where a reply is expected.
    static QByteArray givenUp(QByteArray held, TerminalReplyMode mode);
    // Runs recognition over the buffer, appending what passes to the output.
    void frame(TerminalReplyMode mode, QByteArray& output);

    std::optional<std::uint64_t> m_generation;
    QByteArray m_buffered;
    std::optional<QDateTime> m_firstBufferedAt;
    const std::int64_t m_maxBufferedBytes;
    const double m_maxAge;
};

} // namespace pelicarte
