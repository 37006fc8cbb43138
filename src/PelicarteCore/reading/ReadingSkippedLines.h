#pragma once

namespace pelicarte {

// One "reading" log line with the number of transcript lines a parser could not read; never the
// lines themselves, which may hold secrets. Nothing is written for a count of zero.
void logSkippedTranscriptLines(const char* parser, int count);

} // namespace pelicarte
