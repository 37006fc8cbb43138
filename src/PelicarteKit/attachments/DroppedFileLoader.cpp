/*
 * Lists the URLs of a drop and copies one dropped file into the staging folder. The checks and the
 * folder lookup run on the calling thread and only the copy goes to a pool thread. That worker
 * reports failure as text, which the coroutine turns into an exception once it resumes.
 */
#include "PelicarteKit/attachments/DroppedFileLoader.h"

#include "PelicarteKit/attachments/PrivateTempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace pelicarte::DroppedFileLoader {

namespace {

// Off the GUI thread: an empty answer is success, anything else the file system's message.
QString copyPrivately(const QString& source, const QString& target) {
    QFile file(source);
    if (!file.copy(target))
        return file.errorString();
    // QFile::copy gives the copy the source's permissions, so a 0644 file would stay readable to
    // others without this step.
    if (!QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QStringLiteral("Couldn't make the copy private");
    return {};
}

} // namespace

QList<QUrl> droppedItems(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    return urls.isEmpty() ? QList<QUrl>{QUrl()} : urls;
}

QCoro::Task<QString> copyDroppedFileToTemp(QUrl item) {
    if (!item.isLocalFile() || item.toLocalFile().isEmpty())
        throw DroppedFileLoaderError::noFileURL();
    const QString source = item.toLocalFile();
    // Looked up before the co_await because PrivateTempFolder belongs to the GUI thread.
    const QString folder = PrivateTempFolder::path(QStringLiteral("Pelicarte-drop"));
    if (folder.isEmpty())
        throw DroppedFileLoaderError::copyFailed(
            QStringLiteral("Couldn't make the staging folder"));
    // QFile::copy refuses an existing target, so the identifier lets a.txt be dropped twice.
    const QString target = QDir(folder).filePath(
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-') +
        QFileInfo(source).fileName());
    const QString failure = co_await QtConcurrent::run(copyPrivately, source, target);
    if (!failure.isEmpty())
        throw DroppedFileLoaderError::copyFailed(failure);
    co_return target;
}

} // namespace pelicarte::DroppedFileLoader
