/*
 * Runs a piece of work while holding an exclusive flock on a hidden lock file beside the protected
 * file. Symbolic links are resolved first, so a link and its target lead to one lock. run opens
 * the lock file, takes the lock, calls the work, then unlocks and closes whether or not the work
 * threw. Failed system calls are reported as AdvisoryFileTransactionLockError, which also records
 * what became of the descriptor and the lock.
 */
#include "PelicarteCore/persistence/AdvisoryFileTransactionLock.h"

#include "PelicarteCore/persistence/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace pelicarte {

namespace {

// Gives none when readlink fails, as for a missing path or one that is not a link, and when the
// target fills the buffer, since it may then be cut short.
std::optional<QString> symbolicLinkDestination(const QString& path) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    if (length < 0 || static_cast<size_t>(length) >= sizeof buffer)
        return std::nullopt;
    return QFile::decodeName(QByteArray(buffer, length));
}

QString standardised(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// A file that does not exist yet has no canonical path, so only its folder is resolved and the
// name appended; its lock path can thus be found before the first write.
QString withResolvedFolder(const QString& path) {
    if (filesystem::exists(path)) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
    }
    const QString folder = QFileInfo(filesystem::folderOf(path)).canonicalFilePath();
    return joined(folder.isEmpty() ? filesystem::folderOf(path) : folder, filesystem::nameOf(path));
}

// Repeats only when a signal interrupted the call; any other failure comes back as -1 with errno
// still set for the caller.
template <typename Call> int retryingInterrupts(const AdvisoryFileLockOperations& ops, Call call) {
    for (;;) {
        const int result = call();
        if (result != -1 || ops.currentErrno() != EINTR)
            return result;
    }
}

// Must be called inside a catch handler: the bare throw needs an exception in flight and would end
// the program without one.
QString describeCurrentException() {
    try {
        throw;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

const AdvisoryFileLockOperations& AdvisoryFileLockOperations::live() {
    static const AdvisoryFileLockOperations operations{
        [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        [](int fd, int operation) { return ::flock(fd, operation); },
        [](int fd) { return ::close(fd); },
        [] { return errno; },
    };
    return operations;
}

QString AdvisoryFileLockSystemFailure::message() const {
    return QStringLiteral("%1 failed for %2 (errno %3: %4)")
        .arg(operation, path)
        .arg(errorNumber)
        .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
}

QString textOf(AdvisoryFileLockDescriptorDisposition disposition) {
    switch (disposition) {
    case AdvisoryFileLockDescriptorDisposition::notOpened:
        return QStringLiteral("notOpened");
    case AdvisoryFileLockDescriptorDisposition::closed:
        return QStringLiteral("closed");
    case AdvisoryFileLockDescriptorDisposition::closeFailed:
        return QStringLiteral("closeFailed");
    }
    return {};
}

QString textOf(AdvisoryFileLockDisposition disposition) {
    switch (disposition) {
    case AdvisoryFileLockDisposition::notAcquired:
        return QStringLiteral("notAcquired");
    case AdvisoryFileLockDisposition::released:
        return QStringLiteral("released");
    case AdvisoryFileLockDisposition::releaseFailed:
        return QStringLiteral("releaseFailed");
    }
    return {};
}

// m_what is made from description(), which reads the other members, so those have to be
// initialised before it.
AdvisoryFileTransactionLockError::AdvisoryFileTransactionLockError(
    Kind kind, std::optional<AdvisoryFileLockSystemFailure> failure, QString operation,
    QList<AdvisoryFileLockSystemFailure> cleanup, AdvisoryFileLockDescriptorDisposition descriptor,
    AdvisoryFileLockDisposition lock)
    : m_kind(kind), m_failure(std::move(failure)), m_operation(std::move(operation)),
      m_cleanup(std::move(cleanup)), m_descriptor(descriptor), m_lock(lock),
      m_what(description().toStdString()) {}

AdvisoryFileTransactionLockError
AdvisoryFileTransactionLockError::system(AdvisoryFileLockSystemFailure failure,
                                         AdvisoryFileLockDescriptorDisposition descriptor,
                                         AdvisoryFileLockDisposition lock) {
    return {Kind::system, std::move(failure), {}, {}, descriptor, lock};
}

AdvisoryFileTransactionLockError AdvisoryFileTransactionLockError::operationAndCleanup(
    QString operation, QList<AdvisoryFileLockSystemFailure> cleanup,
    AdvisoryFileLockDescriptorDisposition descriptor, AdvisoryFileLockDisposition lock) {
    return {Kind::operationAndCleanup, std::nullopt, std::move(operation),
            std::move(cleanup),        descriptor,   lock};
}

QString AdvisoryFileTransactionLockError::description() const {
    QString text;
    if (m_kind == Kind::system) {
        text = m_failure->message();
    } else {
        QStringList messages;
        for (const auto& failure : m_cleanup)
            messages.append(failure.message());
        text = m_operation + QStringLiteral("; lock cleanup also failed: ") +
               messages.join(QStringLiteral("; "));
    }
    return text + QStringLiteral("; descriptor=") + textOf(m_descriptor) +
           QStringLiteral("; lock=") + textOf(m_lock);
}

// Follows links one at a time and remembers the paths: for a -> b -> a the loop ends when a comes
// up again and returns it as it is.
QString AdvisoryFileTransactionLock::canonicalFileURL(const QString& path, QSet<QString> visited) {
    QString current = standardised(path);
    while (!visited.contains(current)) {
        visited.insert(current);
        const auto destination = symbolicLinkDestination(current);
        if (!destination)
            return withResolvedFolder(current);
        // A relative target counts from the link's own folder: /data/a.json pointing to b.json
        // leads to /data/b.json.
        current = standardised(destination->startsWith(QLatin1Char('/'))
                                   ? *destination
                                   : joined(filesystem::folderOf(current), *destination));
    }
    return current;
}

// For /data/b.json this gives /data/.b.json.lock. With the lock on a file of its own, work may
// replace the protected file by renaming and the lock still holds.
QString AdvisoryFileTransactionLock::lockFileURL(const QString& protectedPath) {
    const QString canonical = canonicalFileURL(protectedPath);
    return joined(filesystem::folderOf(canonical),
                  QLatin1Char('.') + filesystem::nameOf(canonical) + QStringLiteral(".lock"));
}

// Each call opens its own descriptor, so with live() a nested run for the same file inside work
// would wait for itself forever.
void AdvisoryFileTransactionLock::run(const QString& protectedPath,
                                      const AdvisoryFileLockOperations& ops,
                                      const std::function<void()>& onContention,
                                      const std::function<void()>& work) {
    using Descriptor = AdvisoryFileLockDescriptorDisposition;
    using Lock = AdvisoryFileLockDisposition;
    const QString path = lockFileURL(protectedPath);
    const QByteArray native = QFile::encodeName(path);
    // Reads errno when called, so it must come before another system call can overwrite it;
    // acquireFailure is therefore taken ahead of the close.
    const auto failure = [&](const char* operation) {
        return AdvisoryFileLockSystemFailure{QLatin1String(operation), path, ops.currentErrno()};
    };

    // An existing lock file is reused and run never deletes it; deletion could let one process
    // lock the old file while another locks a new one.
    const int fd = ops.open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd == -1)
        throw AdvisoryFileTransactionLockError::system(failure("open lock"), Descriptor::notOpened,
                                                       Lock::notAcquired);

    // The first try does not block, so onContention is called at most once, before the wait and
    // without the lock held.
    int acquired = retryingInterrupts(ops, [&] { return ops.flock(fd, LOCK_EX | LOCK_NB); });
    if (acquired != 0 && ops.currentErrno() == EWOULDBLOCK) {
        if (onContention)
            onContention();
        acquired = retryingInterrupts(ops, [&] { return ops.flock(fd, LOCK_EX); });
    }
    if (acquired != 0) {
        const AdvisoryFileLockSystemFailure acquireFailure = failure("acquire lock");
        if (ops.close(fd) == 0)
            throw AdvisoryFileTransactionLockError::system(acquireFailure, Descriptor::closed,
                                                           Lock::notAcquired);
        throw AdvisoryFileTransactionLockError::operationAndCleanup(
            acquireFailure.message(), {failure("close lock")}, Descriptor::closeFailed,
            Lock::notAcquired);
    }

    // The exception is held back so that unlocking and closing still happen; its text is taken
    // inside the handler, while it is in flight.
    std::exception_ptr workError;
    QString workErrorText;
    try {
        work();
    } catch (...) {
        workError = std::current_exception();
        workErrorText = describeCurrentException();
    }

    QList<AdvisoryFileLockSystemFailure> cleanup;
    Lock lock = Lock::released;
    if (retryingInterrupts(ops, [&] { return ops.flock(fd, LOCK_UN); }) != 0) {
        cleanup.append(failure("release lock"));
        lock = Lock::releaseFailed;
    }
    Descriptor descriptor = Descriptor::closed;
    // Closing is tried even after a failed unlock, but not repeated on an interrupt: on Linux the
    // descriptor is already freed then, and its number may belong to another thread's file.
    if (ops.close(fd) != 0) {
        cleanup.append(failure("close lock"));
        descriptor = Descriptor::closeFailed;
    }
    if (cleanup.isEmpty()) {
        // After a full cleanup the work's exception goes on unchanged, type included.
        if (workError)
            std::rethrow_exception(workError);
        return;
    }
    // Here only the text of the work's exception survives: with "disk full" and a failed close,
    // the description starts "file transaction failed: disk full; lock cleanup also failed: close
    // lock failed for".
    throw AdvisoryFileTransactionLockError::operationAndCleanup(
        workError ? QStringLiteral("file transaction failed: ") + workErrorText
                  : QStringLiteral("file transaction completed"),
        cleanup, descriptor, lock);
}

} // namespace pelicarte
