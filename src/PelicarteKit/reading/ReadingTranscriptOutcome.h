#pragma once

#include "PelicarteCore/reading/ReadingMessage.h"
#include "PelicarteCore/reading/ReadingSalvagedRecord.h"
#include "PelicarteCore/reading/ReadingTodo.h"

#include <QList>

#include <optional>

namespace pelicarte {

// What the transcript stage of the reading state hands to the scrollback stage. The default is
// the outcome without transcript.
struct ReadingTranscriptOutcome {
    std::optional<QList<ReadingMessage>> messages; // none when nothing usable parsed
    bool truncated = false;
    QList<ReadingTodo> todos;
    qint64 transcriptRecordCount = 0;
    qint64 unrecognizedRecordCount = 0;
    QList<ReadingSalvagedRecord> salvagedRecords;
    bool hadTranscript = false;
    bool resolvedByNewestFallback = false;
    bool resolvedByAmbiguousCwd = false;
};

} // namespace pelicarte
