#include "PelicarteCore/tmux/PaneSweepReading.h"

#include "PelicarteCore/tmux/TmuxListParser.h"

#include <QThreadPool>

namespace pelicarte {

namespace {

// The line after a part of commands run together: the marker and the part's exit status.
const QString partMarker = QStringLiteral("\x1fpelicarte-part ");
// The line after the panes of a chunk of the sweep.
const QString chunkMarker = QStringLiteral("pl-chunk");

} // namespace

std::shared_ptr<PaneSweepReading> PaneSweepReading::start(std::shared_ptr<PaneSweepMemory> memory,
                                                          qsizetype partsBefore,
                                                          std::shared_ptr<Chunks> chunks) {
    return std::shared_ptr<PaneSweepReading>(
        new PaneSweepReading(std::move(memory), partsBefore, std::move(chunks)));
}

PaneSweepReading::PaneSweepReading(std::shared_ptr<PaneSweepMemory> memory, qsizetype partsBefore,
                                   std::shared_ptr<Chunks> chunks)
    : m_memory(std::move(memory)), m_partsBefore(partsBefore), m_chunks(std::move(chunks)) {}

void PaneSweepReading::take(QByteArray piece) {
    const std::lock_guard guard(m_lock);
    m_pending += piece;
    if (!std::exchange(m_draining, true))
        drainOnPool();
}

std::shared_ptr<CrossThreadResult<PaneSweepReading::Sample>> PaneSweepReading::finish() {
    const std::lock_guard guard(m_lock);
    m_finished = true;
    if (!std::exchange(m_draining, true))
        drainOnPool();
    return m_result;
}

void PaneSweepReading::drainOnPool() {
    QThreadPool::globalInstance()->start([self = shared_from_this()] {
        try {
            self->drain();
        } catch (...) {
            self->m_result->deliverError(std::current_exception());
        }
    });
}

// Takes what has come until nothing is pending; the sample once the last piece is read.
void PaneSweepReading::drain() {
    for (;;) {
        QByteArray pieces;
        bool finished = false;
        {
            const std::lock_guard guard(m_lock);
            pieces = std::exchange(m_pending, {});
            finished = m_finished;
            if (pieces.isEmpty() && !finished) {
                m_draining = false;
                return;
            }
        }
        readPiece(pieces);
        if (finished && pieces.isEmpty()) {
            m_result->deliverValue(end());
            return;
        }
    }
}

void PaneSweepReading::readPiece(const QByteArray& piece) {
    m_unended += piece;
    qsizetype from = 0;
    for (qsizetype feed = m_unended.indexOf('\n', m_searchedTo); feed >= 0;
         feed = m_unended.indexOf('\n', from)) {
        const QByteArrayView bytes = QByteArrayView(m_unended).sliced(from, feed - from);
        // Decoding stops at no line feed, so a line decodes as it does within the whole output.
        readLine(std::exchange(m_firstLine, false) ? QString::fromUtf8(bytes) : m_decoder(bytes));
        from = feed + 1;
    }
    m_unended.remove(0, from);
    m_searchedTo = m_unended.size();
}

void PaneSweepReading::readLine(QStringView line) {
    if (m_sample.parts.size() == m_partsBefore) {
        readSweepLine(line);
        return;
    }
    // A part's text ends with the line feed before its marker, which is the marker's own.
    if (line.startsWith(partMarker) && !m_partLines.isEmpty()) {
        const bool succeeded = line.sliced(partMarker.size()) == u"0";
        m_sample.parts.append(succeeded ? std::optional(m_partLines.join(u'\n')) : std::nullopt);
        m_partLines.clear();
        return;
    }
    m_partLines.append(line.toString());
}

void PaneSweepReading::readSweepLine(QStringView line) {
    if (line.isEmpty())
        return;
    if (line == chunkMarker) {
        if (m_chunks)
            m_chunks->push(m_sample.tails.sliced(m_chunkStart));
        m_chunkStart = m_sample.tails.size();
        return;
    }
    if (const std::optional<QStringList> restored = m_memory->restoreLine(line, m_reading))
        if (std::optional<PaneTail> tail = TmuxListParser::parsePaneTailFields(*restored))
            m_sample.tails.append(std::move(*tail));
}

// A last line without its line feed ends no part; the lines of parts that never ended are the
// sweep's.
PaneSweepReading::Sample PaneSweepReading::end() {
    const QString last = m_firstLine ? QString::fromUtf8(m_unended) : m_decoder(m_unended);
    for (const QString& line : std::exchange(m_partLines, {}))
        readSweepLine(line);
    readSweepLine(last);
    m_sample.parts.resize(m_partsBefore);
    m_memory->remember(std::move(m_reading));
    return std::move(m_sample);
}

} // namespace pelicarte
