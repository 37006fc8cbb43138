#pragma once

#include "PelicarteCore/services/SelfShotRequest.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

// The executable's self-screenshot client mode: "--list-windows" prints the running
// application's windows, "--screenshot-self [path]" (with "--fullwindow", "--window",
// "--window-title", "--window-index") has it write a PNG of one of them. The process ends with
// 0 (done), 1 (failed) or 2 (no answer). It runs before any application object.
namespace pelicarte::SelfScreenshotCLI {

inline constexpr const char* flag = "--screenshot-self";
inline constexpr const char* fullWindowFlag = "--fullwindow";
inline constexpr const char* windowTitleFlag = "--window";
inline constexpr const char* windowTitleFlagAlt = "--window-title";
inline constexpr const char* windowIndexFlag = "--window-index";
inline constexpr const char* listWindowsFlag = "--list-windows";

// The arguments ask for nothing, give a window index that is not a whole number (its raw text,
// empty when missing), or make this request (without id and secret).
struct InvalidIndex {
    QString raw;
};
using Choice = std::variant<std::monostate, InvalidIndex, SelfShotRequest>;
Choice chooseMode(const QStringList& arguments, const std::function<QString()>& defaultPath);

// "<folder>/pelicarte-self-<yyyy-MM-ddTHH-mm-ssZ>.png" for the time in UTC.
QString defaultPath(const QString& folder, const QDateTime& now);
// The per-user temporary folder: $XDG_RUNTIME_DIR, else a private folder of the application.
// Throws FileError.
QString temporaryFolder();

// Runs the mode the arguments ask for and returns its exit status; nothing when they ask for
// none.
std::optional<int> run(const QStringList& arguments);

// Returns only when the arguments ask for neither mode; otherwise ends the process.
void runClientAndExitIfRequested(const QStringList& arguments);

} // namespace pelicarte::SelfScreenshotCLI
