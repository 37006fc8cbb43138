/*
 * Writes a single info entry to the shared diagnostic log, giving the parser's name, read as
 * UTF-8, and the count.
 */
#include "PelicarteCore/reading/ReadingSkippedLines.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"

namespace pelicarte {

void logSkippedTranscriptLines(const char* parser, int count) {
    // A negative count is ignored too.
    if (count <= 0)
        return;
    DiagnosticLog::shared().info(QStringLiteral("reading"),
                                 QStringLiteral("%1 transcript: skipped %2 unreadable lines")
                                     .arg(QString::fromUtf8(parser))
                                     .arg(count));
}

} // namespace pelicarte
