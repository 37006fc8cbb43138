/*
 * Swaps an executable on disk by building the complete new file beside it and renaming that over
 * the old name, then starts the result through a shell that outlives this process. The steps
 * before the rename touch just the temporary file, which is why the target survives their failure.
 */
#include "PelicarteKit/update/ExecutableReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelicarte::ExecutableReplacement {

namespace {

// Must be called right after the failing call, before another one overwrites errno; a missing file
// at the stat step gives "stat: " and the system's message.
QString replacementErrno(const char* step) {
    return QStringLiteral("%1: %2").arg(QLatin1String(step),
                                        QString::fromLocal8Bit(strerror(errno)));
}

// A write may take part of the bytes: if 4 of 10 are accepted, the next round starts at offset 4
// and asks for 6. An interrupted call is repeated, and an empty array succeeds without writing.
bool replacementWriteAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

void replacementSyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QString runningExecutable() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

std::optional<QString> replace(const QString& target, const QString& payloadFile) {
    QFile payload(payloadFile);
    if (!payload.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the downloaded update");
    const QByteArray bytes = payload.readAll();
    struct stat current {};
    const QByteArray targetPath = QFile::encodeName(target);
    if (::stat(targetPath.constData(), &current) != 0)
        return replacementErrno("stat");
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    // The temporary file shares the target's folder because rename cannot cross file systems; for
    // a target named app the pattern is .app.update-XXXXXX, whose last six characters mkstemp
    // fills in place.
    QByteArray temporary =
        folder + "/." + QFile::encodeName(QFileInfo(target).fileName()) + ".update-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return replacementErrno("mkstemp");
    std::optional<QString> failure;
    // mkstemp creates the file with mode 0600, so the target's permission bits are copied on:
    // 0100755 & 07777 gives 0755. The fsync comes before the rename so that a crash cannot leave
    // the target's name on unwritten contents.
    if (!replacementWriteAll(fd, bytes))
        failure = replacementErrno("write");
    else if (::fchmod(fd, current.st_mode & 07777) != 0)
        failure = replacementErrno("fchmod");
    else if (::fsync(fd) != 0)
        failure = replacementErrno("fsync");
    // The descriptor is closed on failure too, but an earlier failure keeps its message.
    if (::close(fd) != 0 && !failure)
        failure = replacementErrno("close");
    if (!failure && ::rename(temporary.constData(), targetPath.constData()) != 0)
        failure = replacementErrno("rename");
    if (failure) {
        ::unlink(temporary.constData());
        return failure;
    }
    // The new file is in place; syncing its folder only makes the rename durable sooner.
    replacementSyncFolder(folder);
    return std::nullopt;
}

// The shell takes the pid as $0 and the target with its arguments as "$@". Signal 0 merely tests
// that the process exists, every 0.1 seconds, and exec then turns the shell into the target. True
// means the shell started, not that the target did.
bool relaunchAfterExit(const QString& target, const QStringList& arguments, qint64 pid) {
    static const QString waitThenRun =
        QStringLiteral("while kill -0 \"$0\" 2>/dev/null; do sleep 0.1; done; exec \"$@\"");
    return QProcess::startDetached(
        QStringLiteral("/bin/sh"),
        QStringList{QStringLiteral("-c"), waitThenRun, QString::number(pid), target} + arguments);
}

} // namespace pelicarte::ExecutableReplacement
