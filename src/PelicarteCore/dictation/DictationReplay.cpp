/*
 * Recomputes typed text from recorded dictation. A diagnostic log is reduced to transcript chunks,
 * which run through the assembler, while on-device snapshots go straight to the planner. Both
 * replays pass the text emitted so far into the next planner call, and both end with one more call
 * for what no commit point covered.
 */
#include "PelicarteCore/dictation/DictationReplay.h"

#include "PelicarteCore/dictation/CloudDictationAssembler.h"
#include "PelicarteCore/dictation/DictationStreamPlanner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

namespace pelicarte::DictationReplay {
namespace {

// A line that is blank, not a JSON object or of another kind gives nothing instead of an error, so
// a log of mixed records can be read. A flag that is missing or not a boolean counts as false.
std::optional<CloudChunk> transcriptChunkOf(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject record = document.object();
    if (record.value(u"event").toString() != u"cloud_server_msg" ||
        !record.value(u"data").isObject())
        return std::nullopt;
    const QJsonObject message = record.value(u"data").toObject();
    const QJsonValue type = message.value(u"type");
    const QJsonValue text = message.value(u"text");
    if (!type.isString() || type.toString() != u"transcript" || !text.isString() ||
        text.toString().isEmpty())
        return std::nullopt;
    return CloudChunk{.text = text.toString(),
                      .isFinal = message.value(u"is_final").toBool(false),
                      .speechFinal = message.value(u"speech_final").toBool(false)};
}

} // namespace

QList<CloudChunk> cloudChunksFromDiagnosticJSONL(const QString& contents) {
    // The pair "\r\n" is tried first and so counts as one break. Each record has to fit on one
    // line.
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
    QList<CloudChunk> chunks;
    for (const QString& line : contents.split(lineBreaks, Qt::SkipEmptyParts)) {
        if (auto chunk = transcriptChunkOf(line))
            chunks.append(*chunk);
    }
    return chunks;
}

QString cloudTypedOutput(const QList<CloudChunk>& chunks) {
    CloudDictationAssembler assembler;
    QString emitted;
    for (const CloudChunk& chunk : chunks) {
        // Interim chunks never reach the assembler.
        if (!chunk.isFinal)
            continue;
        assembler.ingestFinal(chunk.text);
        // A final without speech_final only updates the assembler. After "open" and then "the
        // door" with speech_final, the planner gets "open the door" as the full text in one call.
        if (chunk.speechFinal)
            emitted += DictationStreamPlanner::delta({.emitted = emitted, .full = assembler.text});
    }
    // Offers the finals that came after the last speech end.
    return emitted + DictationStreamPlanner::delta({.emitted = emitted, .full = assembler.text});
}

QString onDeviceTypedOutput(const QStringList& snapshots, const QSet<qsizetype>& commitAfter) {
    QString committed;
    for (qsizetype i = 0; i < snapshots.size(); ++i) {
        // Indexes count from 0; those outside the list are never met.
        if (commitAfter.contains(i))
            committed += DictationStreamPlanner::onDeviceAppend(
                {.emitted = committed, .full = snapshots[i]});
    }
    // The last snapshot is offered once more even if it was a commit point; an empty list offers
    // an empty text.
    const QString last = snapshots.isEmpty() ? QString() : snapshots.last();
    return committed + DictationStreamPlanner::onDeviceAppend({.emitted = committed, .full = last});
}

} // namespace pelicarte::DictationReplay
