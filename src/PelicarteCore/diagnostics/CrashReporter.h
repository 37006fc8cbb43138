#pragma once

#include <QString>

#include <cstddef>
#include <optional>

namespace pelicarte {

class DiagnosticLog;

// A fixed marker text in read-only memory, so a signal handler can write it without allocating.
struct CrashMarker {
    const char* text;
    std::size_t length;
};

// The marker for a signal number; unknown signals get the generic fatal-signal marker.
CrashMarker pliCrashMarker(int signal);

// Async-signal-safe: writes the marker, syncs, then dies by the same signal with its default
// disposition.
void pliHandleSignal(int signal);

// Appends a marker line to the day's log file when the process dies of a fatal signal or an
// uncaught C++ exception.
class CrashReporter {
public:
    // Once per process. Without a location nothing is installed, and when the file cannot be
    // opened a later call may try again. Uncaught exceptions are also recorded in `log` (the
    // shared log when absent).
    static void install(const std::optional<QString>& logFileURL, DiagnosticLog* log = nullptr);
    static bool isInstalled();
};

} // namespace pelicarte
