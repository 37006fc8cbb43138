#pragma once

#include "PelicarteCore/services/SSHConfigHost.h"

#include <QList>
#include <QString>

#include <optional>

class QSettings;

namespace pelicarte {

class DiagnosticLog;

// Remembers the configuration file the user picked once: the bookmark is the file's path, kept
// under "pelicarte.sshConfigBookmark". Failures go to the log and read as no bookmark.
namespace SSHConfigBookmarkStore {

inline constexpr const char* bookmarkKey = "pelicarte.sshConfigBookmark";

void saveBookmark(const QString& path, QSettings& settings, DiagnosticLog& log);
// A bookmark whose file is gone is stale: it is removed.
std::optional<QString> resolveBookmarkURL(QSettings& settings, DiagnosticLog& log);
// The hosts of the bookmarked file (none read gives the empty list), or nothing without one.
std::optional<QList<SSHConfigHost>> readBookmarkedConfig(QSettings& settings, DiagnosticLog& log);

} // namespace SSHConfigBookmarkStore
} // namespace pelicarte
