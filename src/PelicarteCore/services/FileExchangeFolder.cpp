#include "PelicarteCore/services/FileExchangeFolder.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/persistence/FileSystem.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelicarte {

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

bool isPlainName(const QString& name) {
    return !FileExchangeFolder::nameProblem(name).has_value();
}

void securePrivateFolder(const QString& path) {
    const QByteArray folder = native(path);
    if (::mkdir(folder.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        filesystem::createDirectories(filesystem::folderOf(path));
        if (::mkdir(folder.constData(), S_IRWXU) != 0 && errno != EEXIST)
            FileError::throwFromErrno(QStringLiteral("create folder"), path);
    }
    struct stat status {};
    if (::lstat(folder.constData(), &status) != 0)
        FileError::throwFromErrno(QStringLiteral("inspect folder"), path);
    if (S_ISLNK(status.st_mode))
        throw FileError(QStringLiteral("use private folder"), path, ELOOP);
    if (!S_ISDIR(status.st_mode))
        throw FileError(QStringLiteral("use private folder"), path, ENOTDIR);
    if (status.st_uid != ::getuid())
        throw FileError(QStringLiteral("use private folder"), path, EPERM);
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(folder.constData(), S_IRWXU) != 0)
        FileError::throwFromErrno(QStringLiteral("restrict folder"), path);
}

} // namespace

std::optional<QString> FileExchangeFolder::nameProblem(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("it is empty");
    if (name.startsWith(u'.'))
        return QStringLiteral("it starts with a dot");
    if (name.contains(u'/'))
        return QStringLiteral("it holds a \"/\"");
    if (name.contains(QChar(0)))
        return QStringLiteral("it holds a NUL");
    if (const qsizetype bytes = native(name).size(); bytes > NAME_MAX)
        return QStringLiteral("it is %1 bytes long, over %2").arg(bytes).arg(NAME_MAX);
    return std::nullopt;
}

FileExchangeFolder::FileExchangeFolder(QString path) : m_path(std::move(path)) {
    securePrivateFolder(m_path);
}

QString FileExchangeFolder::filePath(const QString& name) const {
    if (!isPlainName(name))
        throw FileError(QStringLiteral("name file"), m_path + u'/' + name, EINVAL);
    return m_path + u'/' + name;
}

void FileExchangeFolder::write(const QString& name, const QByteArray& bytes) const {
    const QString target = filePath(name);
    QByteArray temporary = native(m_path + QStringLiteral("/.tmp-XXXXXX"));
    filesystem::UniqueFd fd(::mkstemp(temporary.data())); // mode 0600
    if (fd.get() < 0)
        FileError::throwFromErrno(QStringLiteral("create file"), target);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.constData() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::unlink(temporary.constData());
            throw FileError(QStringLiteral("write file"), target, error);
        }
        written += n;
    }
    if (::rename(temporary.constData(), native(target).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throw FileError(QStringLiteral("rename file"), target, error);
    }
}

std::optional<QByteArray> FileExchangeFolder::read(const QString& name) const {
    if (!isPlainName(name))
        return std::nullopt;
    filesystem::UniqueFd fd(
        ::open(native(filePath(name)).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > maxFileBytes)
        return std::nullopt;
    QByteArray bytes(maxFileBytes + 1, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + total, bytes.size() - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        total += n;
    }
    if (total > maxFileBytes)
        return std::nullopt;
    bytes.truncate(total);
    return bytes;
}

QStringList FileExchangeFolder::names() const {
    try {
        return filesystem::visibleNames(m_path);
    } catch (const FileError&) {
        return {};
    }
}

void FileExchangeFolder::remove(const QString& name) const {
    if (isPlainName(name))
        filesystem::removeQuietly(filePath(name));
}

void FileExchangeFolder::touch(const QString& name) const {
    const QByteArray path = native(filePath(name));
    filesystem::UniqueFd fd(
        ::open(path.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (fd.get() < 0 || ::futimens(fd.get(), nullptr) != 0)
        FileError::throwFromErrno(QStringLiteral("touch file"), filePath(name));
}

std::optional<QDateTime> FileExchangeFolder::modifiedAt(const QString& name) const {
    struct stat status {};
    if (!isPlainName(name) || ::lstat(native(filePath(name)).constData(), &status) != 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(
        qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

bool FileExchangeFolder::isFolder(const QString& name) const {
    struct stat status {};
    return ::lstat(native(filePath(name)).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

void FileExchangeFolder::serve(const std::function<bool(const QString&)>& isRequest,
                               const Answer& answer) const {
    for (const QString& name : names()) {
        if (!isRequest(name))
            continue;
        if (isFolder(name)) {
            const QString path = filePath(name);
            DiagnosticLog::shared().warningOnce(
                QStringLiteral("request folder ") + path, QStringLiteral("local-control"),
                QStringLiteral("left alone the folder %1: it is named like a request").arg(path));
            continue;
        }
        if (const auto bytes = read(name)) {
            if (const auto result = answer(name, *bytes)) {
                try {
                    write(result->first, result->second);
                } catch (const FileError&) {
                    // An answer that cannot be written is dropped; the asker runs out of time.
                }
            }
        }
        remove(name);
    }
}

std::optional<QByteArray> FileExchangeFolder::exchange(
    const QString& requestName, const QByteArray& request, const QString& resultName,
    const std::function<bool(const QByteArray&)>& accepts, std::chrono::milliseconds timeLimit,
    std::chrono::milliseconds pollInterval) const {
    write(requestName, request);
    QElapsedTimer elapsed;
    elapsed.start();
    while (true) {
        if (const auto result = read(resultName); result && accepts(*result)) {
            remove(resultName);
            return result;
        }
        if (elapsed.elapsed() >= timeLimit.count())
            break;
        QThread::msleep(static_cast<unsigned long>(pollInterval.count()));
    }
    remove(requestName);
    return std::nullopt;
}

} // namespace pelicarte
