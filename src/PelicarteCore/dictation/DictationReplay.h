#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace pelicarte {

// Reproduces offline what a dictation run typed, from a diagnostics log's transcript messages or
// from the on-device recogniser's snapshots, through the live path's own text logic.
namespace DictationReplay {

struct CloudChunk {
    QString text;
    bool isFinal = false;
    bool speechFinal = false;
    bool operator==(const CloudChunk&) const = default;
};

QList<CloudChunk> cloudChunksFromDiagnosticJSONL(const QString& contents);
QString cloudTypedOutput(const QList<CloudChunk>& chunks);
// An index in commitAfter outside snapshots is ignored.
QString onDeviceTypedOutput(const QStringList& snapshots, const QSet<qsizetype>& commitAfter);

} // namespace DictationReplay
} // namespace pelicarte
