#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pelicarte {

class DiagnosticLog;
class FileLaunching;

// Opens a local file a conversation mentions with the desktop's default application. The
// desktop's opener runs desktop entries, scripts and programs, so only an existing regular file
// without any execute permission, not a desktop entry, is handed over, by its canonical path.
namespace ReadingPathOpener {

// Why the path must not be opened, or nothing when it may.
std::optional<QString> refusal(const QString& path);
// Opens the file, or records the refusal in the log; the outcome is not reported.
void open(const QUrl& url, DiagnosticLog& log, FileLaunching& launch);

} // namespace ReadingPathOpener
} // namespace pelicarte
