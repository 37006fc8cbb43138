/*
 * Bytes collect in one buffer, and each ingest with new bytes parses it again from the start,
 * moving finished sequences out and leaving at most one unfinished tail at the front. The parsing
 * helpers keep no state: they judge the bytes they are handed, and frame() alone decides what a
 * verdict means for the output. The buffer, the time its age counts from and its generation are
 * reset together, so a tail from one generation is never joined to bytes of another.
 */
#include "PelicarteCore/channel/TerminalGeneratedReplyFramer.h"

#include <algorithm>
#include <utility>

namespace pelicarte {

namespace {

constexpr unsigned char escapeByte = 0x1b;
constexpr unsigned char bell = 0x07;
constexpr unsigned char stringTerminator = 0x9c;
constexpr unsigned char c1DeviceControl = 0x90;
constexpr unsigned char c1ControlSequence = 0x9b;
constexpr unsigned char c1OperatingSystem = 0x9d;
constexpr unsigned char c1ApplicationProgram = 0x9f;

unsigned char byteAt(const char* bytes, qsizetype index) {
    return static_cast<unsigned char>(bytes[index]);
}

} // namespace

// Both limits have a floor: a size of 0 or -5 becomes 1, and a negative age becomes 0, at which
// held bytes expire at the next check unless the clock has gone back.
TerminalGeneratedReplyFramer::TerminalGeneratedReplyFramer(std::int64_t maxBufferedBytes,
                                                           double maxAge)
    : m_maxBufferedBytes(std::max<std::int64_t>(maxBufferedBytes, 1)),
      m_maxAge(std::max(maxAge, 0.0)) {}

QByteArray TerminalGeneratedReplyFramer::ingest(const QByteArray& bytes, std::uint64_t generation,
                                                TerminalReplyMode mode, const QDateTime& now) {
    QByteArray output;
    // A new generation discards the held tail in every mode, whereas a tail that only aged out
    // goes through givenUp(). After a reset m_generation is empty and differs from any number, so
    // the next call takes this branch.
    if (m_generation != generation) {
        reset();
        m_generation = generation;
    } else if (isExpired(now)) {
        // The tail is taken out before reset() clears it, and it leads the output because it
        // arrived before the new bytes.
        output += givenUp(std::exchange(m_buffered, QByteArray()), mode);
        reset();
        m_generation = generation;
    }
    if (bytes.isEmpty())
        return output;
    // The age counts from the chunk that started the buffer. Later chunks do not renew it, so a
    // slow trickle cannot hold a reply back indefinitely.
    if (m_buffered.isEmpty())
        m_firstBufferedAt = now;
    m_buffered += bytes;
    // The size is tested before framing, so complete replies count too: with a limit of 4096, 4096
    // bytes are framed as usual and 4097 take this branch.
    if (m_buffered.size() > m_maxBufferedBytes) {
        if (mode == TerminalReplyMode::liveTUI) {
            output += m_buffered;
        } else {
            // Replies and non-replies still get their usual treatment; only the unterminated
            // remainder is dropped rather than typed at a prompt.
            frame(mode, output);
        }
        reset();
        return output;
    }
    frame(mode, output);
    return output;
}

void TerminalGeneratedReplyFramer::reset() {
    m_generation.reset();
    m_buffered.clear();
    m_firstBufferedAt.reset();
}

QByteArray TerminalGeneratedReplyFramer::flushIfExpired(const QDateTime& now,
                                                        TerminalReplyMode mode) {
    if (!isExpired(now))
        return {};
    QByteArray held = std::exchange(m_buffered, QByteArray());
    reset();
    return givenUp(std::move(held), mode);
}

bool TerminalGeneratedReplyFramer::isExpired(const QDateTime& now) const {
    return m_firstBufferedAt && double(m_firstBufferedAt->msecsTo(now)) / 1000.0 >= m_maxAge;
}

QByteArray TerminalGeneratedReplyFramer::givenUp(QByteArray held, TerminalReplyMode mode) {
    return mode == TerminalReplyMode::liveTUI ? held : QByteArray();
}

void TerminalGeneratedReplyFramer::frame(TerminalReplyMode mode, QByteArray& output) {
    const char* data = m_buffered.constData();
    const qsizetype size = m_buffered.size();
    qsizetype position = 0;
    while (position < size) {
        const ParseResult head = replyLength(data + position, size - position);
        if (head.verdict == Verdict::incomplete)
            break;
        // Only one byte is let go before parsing restarts at the next, so a reply that begins
        // inside rejected bytes is still found. ESC [ A leaves as three single bytes.
        if (head.verdict == Verdict::notAReply) {
            output += data[position];
            ++position;
            continue;
        }
        // Outside the live mode a complete reply is swallowed: the position moves past it but
        // nothing is appended.
        if (mode == TerminalReplyMode::liveTUI)
            output.append(data + position, head.length);
        position += head.length;
    }
    m_buffered.remove(0, position);
    if (m_buffered.isEmpty())
        m_firstBufferedAt.reset();
}

TerminalGeneratedReplyFramer::ParseResult
TerminalGeneratedReplyFramer::replyLength(const char* bytes, qsizetype size) {
    if (size == 0)
        return {Verdict::incomplete};
    const unsigned char first = byteAt(bytes, 0);
    if (first == escapeByte) {
        if (size == 1)
            return {Verdict::incomplete};
        switch (byteAt(bytes, 1)) {
        case 'P':
        case '_':
            return size < 3 ? ParseResult{Verdict::incomplete} : scanString(bytes, size, 2, false);
        case '[':
            return csiReplyLength(bytes, size, 2);
        case ']':
            return size < 3 ? ParseResult{Verdict::incomplete} : scanString(bytes, size, 2, true);
        default:
            return {Verdict::notAReply};
        }
    }
    switch (first) {
    case c1DeviceControl:
    case c1ApplicationProgram:
        return size == 1 ? ParseResult{Verdict::incomplete} : scanString(bytes, size, 1, false);
    case c1ControlSequence:
        return csiReplyLength(bytes, size, 1);
    case c1OperatingSystem:
        return size == 1 ? ParseResult{Verdict::incomplete} : scanString(bytes, size, 1, true);
    default:
        return {Verdict::notAReply};
    }
}

TerminalGeneratedReplyFramer::ParseResult
TerminalGeneratedReplyFramer::csiReplyLength(const char* bytes, qsizetype size,
                                             qsizetype payloadStart) {
    qsizetype index = payloadStart;
    // For ESC [ 1 2 ; 4 0 R the payload starts at 2, this loop stops at index 7 on the R, and the
    // length returned is 8.
    while (index < size && byteAt(bytes, index) >= 0x30 && byteAt(bytes, index) <= 0x3f)
        ++index;
    if (index == size)
        return {Verdict::incomplete};
    while (index < size && byteAt(bytes, index) >= 0x20 && byteAt(bytes, index) <= 0x2f)
        ++index;
    if (index == size)
        return {Verdict::incomplete};
    const unsigned char finalByte = byteAt(bytes, index);
    switch (finalByte) {
    case 'R': // cursor position
    case 'c': // device attributes
    case 'n': // device status
    case 't': // window report
    case 'u': // keyboard-protocol flags
    case 'y': // mode report
    case '{':
        return {Verdict::complete, index + 1};
    case 'I': // focus in and out carry nothing between introducer and final byte
    case 'O':
        return index == payloadStart ? ParseResult{Verdict::complete, index + 1}
                                     : ParseResult{Verdict::notAReply};
    default:
        return {Verdict::notAReply};
    }
}

TerminalGeneratedReplyFramer::ParseResult
TerminalGeneratedReplyFramer::scanString(const char* bytes, qsizetype size, qsizetype start,
                                         bool bellEnds) {
    for (qsizetype index = start; index < size; ++index) {
        const unsigned char byte = byteAt(bytes, index);
        if (byte == escapeByte) {
            if (index + 1 == size)
                return {Verdict::incomplete};
            return bytes[index + 1] == '\\' ? ParseResult{Verdict::complete, index + 2}
                                            : ParseResult{Verdict::notAReply};
        }
        if (byte == stringTerminator || (bellEnds && byte == bell))
            return {Verdict::complete, index + 1};
    }
    return {Verdict::incomplete};
}

} // namespace pelicarte
