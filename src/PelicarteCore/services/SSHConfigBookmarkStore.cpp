/*
 * Keeps the path of one chosen SSH configuration file in the settings and checks it again at each
 * use. saveBookmark stores it only for an existing file, resolveBookmarkURL removes an entry that
 * no longer holds, and readBookmarkedConfig reads the hosts from whatever path that returns.
 */
#include "PelicarteCore/services/SSHConfigBookmarkStore.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/services/SSHConfigReader.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace pelicarte::SSHConfigBookmarkStore {

namespace {

const QString category = QStringLiteral("sshconfig");

QString key() {
    return QString::fromLatin1(bookmarkKey);
}

} // namespace

void saveBookmark(const QString& path, QSettings& settings, DiagnosticLog& log) {
    const QFileInfo file(path);
    // A refused path leaves an earlier bookmark as it was.
    if (!QDir::isAbsolutePath(path) || !file.isFile()) {
        log.error(category,
                  QStringLiteral("Failed to save SSH config bookmark: no file at ") + path);
        return;
    }
    settings.setValue(key(), file.absoluteFilePath().toUtf8());
}

std::optional<QString> resolveBookmarkURL(QSettings& settings, DiagnosticLog& log) {
    if (!settings.contains(key()))
        return std::nullopt;
    const QString path = QString::fromUtf8(settings.value(key()).toByteArray());
    if (!QDir::isAbsolutePath(path)) {
        log.error(category,
                  QStringLiteral("Failed to resolve SSH config bookmark: not an absolute path"));
        settings.remove(key());
        return std::nullopt;
    }
    if (!QFileInfo(path).isFile()) {
        // Dropped without a log entry, unlike a malformed value; if the file comes back later, it
        // has to be picked again.
        settings.remove(key());
        return std::nullopt;
    }
    return path;
}

std::optional<QList<SSHConfigHost>> readBookmarkedConfig(QSettings& settings, DiagnosticLog& log) {
    const auto path = resolveBookmarkURL(settings, log);
    if (!path)
        return std::nullopt;
    try {
        return SSHConfigReader::read(*path);
    } catch (const FileError&) {
        // The bookmark stays, so a file that cannot be read now is tried again at the next call.
        // The empty list also tells the caller that a bookmark exists, which nullopt would deny.
        return QList<SSHConfigHost>{};
    }
}

} // namespace pelicarte::SSHConfigBookmarkStore
