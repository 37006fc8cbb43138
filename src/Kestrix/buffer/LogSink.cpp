/*
 * Writes by the view's length, so no terminating null is needed.
 */
#include "Kestrix/buffer/LogSink.h"

#include <cstdio>

namespace kestrix {

void writeLogLineToStandardOutput(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

} // namespace kestrix
