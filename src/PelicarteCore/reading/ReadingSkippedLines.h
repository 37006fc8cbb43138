#pragma once

namespace pelicarte {

// One "reading" log line with how many transcript lines a parser could not read; never the lines,
// which may hold secrets. Nothing for a count of 0.
void logSkippedTranscriptLines(const char* parser, int count);

} // namespace pelicarte
