/*
 * Opens a path from a conversation either directly on this computer or through a copy fetched over
 * SSH. openReadingPath chooses the route; downloadRemoteFile asks for the size, fetches the
 * content as base64 and has a pool thread decode and write it. Finished copies are remembered by
 * cleaned path, so a later mention of one opens without a connection. Both routes end in
 * ReadingPathOpener, which may still refuse the file.
 */
#include "PelicarteKit/reading/ReadingPaths.h"
#include "PelicarteCore/concurrency/UtilityPool.h"
#include "PelicarteKit/reading/ReadingPathOpener.h"
#include "PelicarteKit/servers/SavedServersReading.h"

#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/WithSSHConnection.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace pelicarte {

namespace reading_open_path {

// 25 × 1024 × 1024 bytes, compared with the file's own size; the base64 text that travels is about
// a third longer.
constexpr qint64 maxDownloadBytes = 26'214'400;

bool isPositiveLocalServerIdentity(const std::optional<QString>& hostname) {
    if (!hostname)
        return false;
    const QString name = hostname->trimmed().toLower();
    return name == QLatin1String("localhost") || name == QLatin1String("127.0.0.1") ||
           name == QLatin1String("::1");
}

// Only a regular file is asked about: a device or a pipe would never end.
QString regularFileCommand(const QString& quotedPath, const QString& command) {
    // The path must arrive already quoted, as it is pasted in twice. Feeding the file through
    // standard input makes wc print the number alone, without a file name, which parsedSize
    // depends on.
    return QStringLiteral("[ -f ") + quotedPath + QStringLiteral(" ] && ") + command +
           QStringLiteral(" < ") + quotedPath + QStringLiteral(" 2>/dev/null");
}

// The whole trimmed output must be one decimal number: " 1024\n" gives 1024, "1024 x" gives none.
// The range is left to the caller.
std::optional<qint64> parsedSize(const std::optional<QString>& output) {
    if (!output)
        return std::nullopt;
    const QString text = output->trimmed();
    bool ok = false;
    const qint64 size = text.toLongLong(&ok, 10);
    if (text.isEmpty() || !ok)
        return std::nullopt;
    return size;
}

// Cancellation is kept apart from failure because the caller throws for one and returns nothing
// for the other.
enum class CopyResult { written, failed, cancelled };

struct Copy {
    CopyResult result = CopyResult::failed;
    QString path;
};

// Runs on a pool thread and works only on its arguments. A default Copy means failure, so the bare
// {} returns below report it without a path.
Copy writeCopy(QString base64, const QString& folder, const QString& fileName,
               const CancellationToken& cancellation) {
    if (cancellation.isCancelled())
        return {CopyResult::cancelled, {}};
    base64.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    const QByteArray data = QByteArray::fromBase64(base64.toLatin1());
    if (data.isEmpty())
        return {};
    if (cancellation.isCancelled())
        return {CopyResult::cancelled, {}};
    const QString path = QDir(folder).filePath(fileName);
    QSaveFile file(path);
    // QSaveFile puts the data under the final name only at commit, so a short or failed write
    // leaves no partial file there.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return {};
    // No execute bit is set; ReadingPathOpener::refusal would turn the copy away if it had one.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return {CopyResult::written, path};
}

} // namespace reading_open_path

ReadingPaths::ReadingPaths(Sources sources) : m_sources(std::move(sources)) {}

std::optional<QString> ReadingPaths::readingDownloadFolder() {
    std::unique_ptr<QTemporaryDir>& folder = m_downloadFolder;
    if (!folder) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString base = runtime.isEmpty() ? QDir::tempPath() : runtime;
        // mkdtemp: an unpredictable name, mode 0700.
        folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/Pelicarte-open-XXXXXX"));
        // Opened files may still be read after the model goes.
        folder->setAutoRemove(false);
    }
    // An invalid folder is dropped, so the next download tries to create one again.
    if (!folder->isValid()) {
        folder.reset();
        return std::nullopt;
    }
    return folder->path();
}

QCoro::Task<std::optional<QUrl>>
ReadingPaths::downloadRemoteFile(std::shared_ptr<SSHConnection> connection, QString remotePath,
                                 AppModelTaskScope scope) {
    using namespace reading_open_path;
    const CancellationToken cancellation = scope.cancellation();
    const QString quoted = QLatin1Char('\'') + TmuxCommands::escape(remotePath) + QLatin1Char('\'');
    cancellation.throwIfCancelled();
    auto sizing = whileAlive(this, connection->runCommandOptional(
                                       QStringLiteral("downloadRemoteFile#01"),
                                       regularFileCommand(quoted, QStringLiteral("wc -c")), scope));
    const std::optional<qint64> size = parsedSize(co_await std::move(sizing));
    // Checked before any content is fetched: an empty file, or one of 26214401 bytes, stops here.
    if (!size || *size < 1 || *size > maxDownloadBytes)
        co_return std::nullopt;
    cancellation.throwIfCancelled();
    auto fetching =
        whileAlive(this, connection->runCommandOptional(
                             QStringLiteral("downloadRemoteFile#02"),
                             regularFileCommand(quoted, QStringLiteral("base64")), scope));
    const std::optional<QString> content = co_await std::move(fetching);
    if (!content)
        co_return std::nullopt;
    cancellation.throwIfCancelled();
    const std::optional<QString> folder = readingDownloadFolder();
    if (!folder)
        co_return std::nullopt;
    // /home/a/notes.md becomes UUID-notes.md, keeping the suffix; a path ending in a slash leaves
    // the UUID alone. The UUID keeps copies of files with the same name apart.
    const QString lastComponent = remotePath.section(QLatin1Char('/'), -1);
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString fileName =
        lastComponent.isEmpty() ? uuid : uuid + QLatin1Char('-') + lastComponent;
    // The task captures copies of all it needs, so it does not depend on this object while it
    // runs.
    auto writing = QtConcurrent::run(&utilityPool(),
                                     [text = *content, folder = *folder, fileName, cancellation] {
                                         return writeCopy(text, folder, fileName, cancellation);
                                     });
    const Copy copy = co_await std::move(writing);
    // The pool function reports cancellation as a value; here it becomes the exception that the
    // other steps use.
    if (copy.result == CopyResult::cancelled)
        throw CancellationError();
    if (copy.result == CopyResult::failed)
        co_return std::nullopt;
    co_return QUrl::fromLocalFile(copy.path);
}

QCoro::Task<void> ReadingPaths::openReadingPath(QUuid serverId, QString sessionName,
                                                std::optional<QString> socketName, QString path,
                                                AppModelTaskScope scope) {
    using namespace reading_open_path;
    Q_UNUSED(sessionName);
    Q_UNUSED(socketName);
    const CancellationToken cancellation = scope.cancellation();
    if (cancellation.isCancelled())
        co_return;
    // Cleaned the same way as the remembered copies, so /tmp/x//a finds /tmp/x/a. The download
    // below still uses the path as given.
    const QString localPath = QDir::cleanPath(path);
    const Server* found = m_sources.savedServers.savedServer(serverId);
    const bool localServer =
        isPositiveLocalServerIdentity(found ? std::optional(found->hostname) : std::nullopt);
    // Existing here is not enough: /etc/hosts in a remote session means the server's file, not
    // this computer's. A localhost session whose file is missing here goes on to the download.
    if (QFileInfo::exists(localPath) &&
        (localServer || m_readingLocalArtifactPaths.contains(localPath))) {
        if (!cancellation.isCancelled())
            openLocalFile(QUrl::fromLocalFile(localPath));
        co_return;
    }
    if (!found)
        co_return;
    // The connect step holds its own copy of the server, so nothing after the suspension relies on
    // the pointer.
    const Server server = *found;
    if (cancellation.isCancelled())
        co_return;
    std::optional<QUrl> copy;
    // Swallows connection errors and CancellationError alike, which keeps the failure silent.
    try {
        auto downloading = whileAlive(
            this, withSSHConnection<std::optional<QUrl>>(
                      [this, server] {
                          return whileAlive(this, m_sources.connections.connectTo(server));
                      },
                      [this, path, scope](std::shared_ptr<SSHConnection> connection) {
                          return downloadRemoteFile(std::move(connection), path, scope);
                      }));
        copy = co_await std::move(downloading);
    } catch (...) {
        co_return;
    }
    // Cancellation may also arrive after the last check in the download, so the token is read once
    // more before anything opens.
    if (cancellation.isCancelled() || !copy)
        co_return;
    m_readingLocalArtifactPaths.insert(QDir::cleanPath(copy->toLocalFile()));
    openLocalFile(*copy);
}

void ReadingPaths::openLocalFile(const QUrl& url) {
    ReadingPathOpener::open(url, m_sources.log, m_sources.launch);
}

} // namespace pelicarte
