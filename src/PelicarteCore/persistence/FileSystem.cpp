/*
 * Wraps the POSIX file calls the stores build on. Functions that must succeed turn a failed call
 * into a FileError, while exists and removeQuietly report no error. Path splitting is plain text
 * work that does not touch the disk.
 */
#include "PelicarteCore/persistence/FileSystem.h"

#include "PelicarteCore/persistence/FileError.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace pelicarte::filesystem {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

UniqueFd::~UniqueFd() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// From here on the caller must close the descriptor; the destructor skips -1.
int UniqueFd::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool exists(const QString& path) {
    struct stat status {};
    // lstat does not follow links, so a dangling link counts as existing. Any failure, such as a
    // folder that may not be searched, reads as absent.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

void createDirectories(const QString& path) {
    const QString parent = folderOf(path);
    // With only "/a" present, "/a/b/c" first recurses to make "/a/b". The comparison ends the
    // recursion at "/", which is its own parent.
    if (parent != path && !exists(parent))
        createDirectories(parent);
    // EEXIST is accepted because another process may create the folder after the check.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0 || errno == EEXIST)
        return;
    FileError::throwFromErrno(QStringLiteral("create folder"), path);
}

QByteArray readAll(const QString& path, qint64 maxBytes) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the type check
    // below then rejects it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        FileError::throwFromErrno(QStringLiteral("open"), path);
    const UniqueFd guard(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        FileError::throwFromErrno(QStringLiteral("open"), path);
    if (!S_ISREG(status.st_mode))
        throw FileError(QString::fromLatin1(openAsRegularFile), path,
                        S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    QByteArray bytes;
    // Sized once from the file's length, so a large file is not copied again as it grows.
    bytes.reserve(static_cast<qsizetype>(std::min<qint64>(status.st_size, maxBytes)) + 1);
    char chunk[65536];
    for (;;) {
        // With a limit of 10, a 10-byte file passes and an 11-byte file throws on the pass after
        // its bytes were appended. The excess in memory stays below or at one chunk.
        if (bytes.size() > maxBytes)
            throw FileError(QStringLiteral("read"), path, EFBIG);
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count == 0)
            return bytes;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            FileError::throwFromErrno(QStringLiteral("read"), path);
        }
        bytes.append(chunk, count);
    }
}

QStringList visibleNames(const QString& directory) {
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(QFile::encodeName(directory).constData()));
    if (!dir)
        FileError::throwFromErrno(QStringLiteral("list folder"), directory);
    QStringList names;
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] != '.')
            names.append(QFile::decodeName(entry->d_name));
        errno = 0;
    }
    if (errno != 0)
        FileError::throwFromErrno(QStringLiteral("list folder"), directory);
    return names;
}

void removeQuietly(const QString& path) {
    ::unlink(QFile::encodeName(path).constData());
}

QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Both "/a" (slash at 0) and a bare name (-1) give "/".
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString nameOf(const QString& path) {
    // Without a slash, -1 + 1 is 0 and the whole text is the name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace pelicarte::filesystem
