#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <limits>

// Small POSIX helpers for the stores: every failure is a FileError with the system's reason.
namespace pelicarte::filesystem {

// Owns one descriptor and closes it, ignoring the result, unless released first.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    int release();

private:
    int m_fd;
};

// True when anything, a dangling symbolic link included, stands at the path.
bool exists(const QString& path);

// Creates the folder and any missing parents with the process umask; an existing entry is fine.
void createDirectories(const QString& path);

// Only a regular file is read: one opened without waiting, so a FIFO or device planted at the
// path fails at once instead of hanging the load (a FileError with this operation). More than
// maxBytes fails with EFBIG.
inline constexpr char openAsRegularFile[] = "open as a regular file";
inline constexpr qint64 unlimitedBytes = std::numeric_limits<qint64>::max();
QByteArray readAll(const QString& path, qint64 maxBytes = unlimitedBytes);

// Names in the folder, hidden ones (starting with a dot) left out, in the system's listing order.
QStringList visibleNames(const QString& directory);

// Removes a file and ignores every error.
void removeQuietly(const QString& path);

// The folder part of an absolute path ("/" for a file in the root).
QString folderOf(const QString& path);
QString nameOf(const QString& path);

} // namespace pelicarte::filesystem
