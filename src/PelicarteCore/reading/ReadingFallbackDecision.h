#pragma once

#include "PelicarteCore/reading/ReadingSalvagedRecord.h"
#include "PelicarteCore/reading/ReadingViewContent.h"

#include <QList>
#include <QString>

namespace pelicarte::ReadingFallbackDecision {

struct Inputs {
    bool hadTranscript = false;
    qint64 transcriptRecordCount = 0;
    qint64 parsedMessageCount = 0;
    QString scrapedText;
};

// What to show when no conversation can be: a transcript of three or more records that parsed
// into nothing counts as a parse failure; anything less is shown as plain scraped text.
ReadingViewContent fallbackContent(const Inputs& inputs);
// The same, listing the salvaged records of a failed transcript when there are any.
ReadingViewContent fallbackContent(const Inputs& inputs,
                                   const QList<ReadingSalvagedRecord>& salvagedRecords);

} // namespace pelicarte::ReadingFallbackDecision
