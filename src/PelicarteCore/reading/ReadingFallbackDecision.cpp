#include "PelicarteCore/reading/ReadingFallbackDecision.h"

namespace pelicarte::ReadingFallbackDecision {

namespace {

// One parsed message rules out a failure, however many records there were.
bool transcriptFailed(const Inputs& inputs) {
    return inputs.hadTranscript && inputs.parsedMessageCount == 0 &&
           inputs.transcriptRecordCount >= 3;
}

} // namespace

ReadingViewContent fallbackContent(const Inputs& inputs) {
    if (transcriptFailed(inputs))
        return {ReadingViewContent::RawTextAfterParseFailure{inputs.scrapedText}};
    return {ReadingViewContent::RawText{inputs.scrapedText}};
}

ReadingViewContent fallbackContent(const Inputs& inputs,
                                   const QList<ReadingSalvagedRecord>& salvagedRecords) {
    if (transcriptFailed(inputs) && !salvagedRecords.isEmpty())
        return {ReadingViewContent::SalvagedRecords{salvagedRecords}};
    return fallbackContent(inputs);
}

} // namespace pelicarte::ReadingFallbackDecision
