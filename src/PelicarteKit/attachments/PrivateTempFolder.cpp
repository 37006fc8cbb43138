/*
 * Keeps one temporary directory per prefix in a static hash, so repeated calls share a folder
 * until it is invalid or gone.
 */
#include "PelicarteKit/attachments/PrivateTempFolder.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>

#include <memory>

namespace pelicarte::PrivateTempFolder {

QString path(const QString& prefix) {
    static QHash<QString, std::shared_ptr<QTemporaryDir>> folders;
    // A reference into the hash, so the assignment below replaces the stored entry.
    std::shared_ptr<QTemporaryDir>& folder = folders[prefix];
    if (!folder || !folder->isValid() || !QDir(folder->path()).exists())
        folder = std::make_shared<QTemporaryDir>(QDir::temp().filePath(prefix + "-XXXXXX"));
    return folder->isValid() ? folder->path() : QString();
}

} // namespace pelicarte::PrivateTempFolder
