#pragma once

#include <functional>
#include <string_view>

namespace kestrix {

// Where the engine's diagnostic lines go; the host of a terminal may replace it. Each call is one
// line without its line feed.
using LogSink = std::function<void(std::string_view line)>;

// The default sink: each line on standard output.
void writeLogLineToStandardOutput(std::string_view line);

} // namespace kestrix
