#pragma once

#include "PelicarteKit/model/ReadingParseMemo.h"
#include "PelicarteKit/model/SessionStateKey.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace pelicarte {

// What the reading view's fetches keep for the run: parse memos (at most readingParseMemoCap)
// and the local copies of server files opened from a conversation. Memory only.
struct ReadingFetches {
    static constexpr qsizetype readingParseMemoCap = 6;
    QHash<SessionStateKey, ReadingParseMemo> readingParseMemos;
    // Standardized paths of the copies downloaded this run.
    QSet<QString> readingLocalArtifactPaths;
    // The private (0700) folder of those copies, made at the first download.
    std::unique_ptr<QTemporaryDir> downloadFolder;
};

} // namespace pelicarte
