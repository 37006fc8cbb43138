/*
 * Finds or makes the product's data folder, and swaps a file's content for new bytes with one
 * rename. Both functions report trouble through fail, which always throws, so a normal return
 * means the folder exists or the new content is in place.
 */
#include "PelicarteCore/ssh/LocalFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace pelicarte {

namespace {

[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason) {
    throw std::runtime_error(
        QStringLiteral("Couldn't %1 %2: %3").arg(what, path, reason).toStdString());
}

} // namespace

QString productDataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = base + QStringLiteral("/Pelicarte");
    // An empty base would make the folder /Pelicarte at the root, so it is refused before mkpath
    // runs.
    if (base.isEmpty() || !QDir().mkpath(folder))
        fail(QStringLiteral("create"), folder, QStringLiteral("the folder could not be made"));
    return folder;
}

void writeFileAtomically(const QString& path, const QByteArray& data,
                         QFileDevice::Permissions permissions) {
    // A rename cannot cross file systems, hence the target's own folder.
    QTemporaryFile temporary(QFileInfo(path).absolutePath() + QStringLiteral("/.tmp-XXXXXX"));
    if (!temporary.open())
        fail(QStringLiteral("write"), path, temporary.errorString());
    // Writes are buffered, so a full disk may show only in the flush.
    if (temporary.write(data) != data.size() || !temporary.flush())
        fail(QStringLiteral("write"), path, temporary.errorString());
    if (!temporary.setPermissions(permissions))
        fail(QStringLiteral("set the permissions of"), path, temporary.errorString());
    temporary.close();
    // rename(2) replaces the target in one step; QFile::rename refuses an existing target.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        fail(QStringLiteral("replace"), path, QString::fromLocal8Bit(std::strerror(errno)));
    // The temporary name is gone once renamed; before this point a throw lets the destructor
    // delete the file.
    temporary.setAutoRemove(false);
}

} // namespace pelicarte
