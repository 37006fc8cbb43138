#pragma once

#include <QStringList>

#include <optional>

namespace pelicarte {

struct ShellFeatures;

// The first steps of the process, before any application object exists: the version output,
// the client modes, crash diagnostics, the hand-off of a "pelicarte-open" link to a running copy,
// single-instance ownership, then the application.
namespace ProcessEntry {

inline constexpr const char* refusalMessage =
    "Pelicarte refused to launch while another copy still owns its files.\n";
inline constexpr const char* refusalLogLine =
    "launch refused because another Pelicarte process did not relinquish ownership";

// The whole start-up in order; returns the process's exit status. The application runs only as
// the single running copy: older copies are asked to quit (and killed when they do not), and a
// copy that finds a newer one, or copies that will not go, is refused with status 1. A link
// argument goes to a running copy instead, and the status is that of the hand-off.
int main(int argc, char** argv, std::shared_ptr<const ShellFeatures> features);

// Prints the version report and returns 0 when the arguments ask for it; nothing otherwise.
std::optional<int> handleVersionRequest(const QStringList& arguments);

// Logs the launch line ("launch v" and the short version, "?" when unknown), which opens the
// day's log file, then installs the crash markers into that file. Fails silently.
void prepareCrashDiagnostics();

} // namespace ProcessEntry
} // namespace pelicarte
