#pragma once

#include "PelicarteCore/concurrency/CrossThreadQueue.h"
#include "PelicarteCore/concurrency/CrossThreadResult.h"
#include "PelicarteCore/tmux/PaneSweepMemory.h"
#include "PelicarteCore/tmux/PaneTail.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

namespace pelicarte {

// A pane sweep's output read while it arrives: each whole line is restored from the sweep's
// memory and parsed on a pool thread, one piece after another, so the sample is ready soon after
// the output ends and the output is never held whole. Before the sweep's lines may come the parts
// of commands run together with it, each ended by its status marker. The result is what
// TmuxListParser::parseTogetherThen, PaneSweepMemory::restore and TmuxListParser::parsePaneTails
// make of the whole output. The panes of each chunk that the sweep marks as ended go to the
// chunk queue, when there is one, as soon as they are read; the sample holds them all the same.
class PaneSweepReading : public std::enable_shared_from_this<PaneSweepReading> {
public:
    struct Sample {
        // One for each part before the sweep; none for a part that failed or never ended.
        QList<std::optional<QString>> parts;
        QList<PaneTail> tails;
    };

    using Chunks = CrossThreadQueue<QList<PaneTail>>;

    static std::shared_ptr<PaneSweepReading> start(std::shared_ptr<PaneSweepMemory> memory,
                                                   qsizetype partsBefore,
                                                   std::shared_ptr<Chunks> chunks = {});

    // The next piece of the output, split anywhere; from one thread at a time.
    void take(QByteArray piece);
    // After the last piece: the sample, delivered once every line is read, when the memory
    // remembers this sweep. Never called for an output that failed: the memory stays as it was.
    std::shared_ptr<CrossThreadResult<Sample>> finish();

private:
    PaneSweepReading(std::shared_ptr<PaneSweepMemory> memory, qsizetype partsBefore,
                     std::shared_ptr<Chunks> chunks);

    void drainOnPool();
    void drain();
    void readPiece(const QByteArray& piece);
    void readLine(QStringView line);
    void readSweepLine(QStringView line);
    Sample end();

    const std::shared_ptr<PaneSweepMemory> m_memory;
    const qsizetype m_partsBefore;
    const std::shared_ptr<Chunks> m_chunks;
    const std::shared_ptr<CrossThreadResult<Sample>> m_result =
        std::make_shared<CrossThreadResult<Sample>>();

    // Handed over between the taking thread and the pool.
    std::mutex m_lock;
    QByteArray m_pending;
    bool m_draining = false;
    bool m_finished = false;

    // Only the one draining pool job reads and writes these.
    QByteArray m_unended;
    qsizetype m_searchedTo = 0;
    bool m_firstLine = true;
    // Lines after the first keep a leading byte order mark, as decoding the whole output does.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                       QStringDecoder::Flag::ConvertInitialBom};
    QStringList m_partLines;
    Sample m_sample;
    // Where the panes of the open chunk begin among the sample's.
    qsizetype m_chunkStart = 0;
    PaneSweepMemory::Reading m_reading;
};

} // namespace pelicarte
