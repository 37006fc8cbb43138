/*
 * Replaces a whole file in one step and clears up after writers that did not finish. Data goes
 * from writeBytes to writeNewFile, which flushes it under a temporary name, then through rename to
 * the real name, and last the folder is synced. The temporary names and the cleanup depend on each
 * other: leftoversOf and the pattern in removeLeftoverTemporaryFiles must cover both forms that
 * temporarySibling builds. Files that cannot be decoded are renamed, not deleted.
 */
#include "PelicarteCore/persistence/AtomicJSONFile.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/persistence/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pelicarte {

namespace {

// The cleanup pattern matches only uppercase hex digits in 8-4-4-4-12 groups without braces, so a
// change to this text would leave old temporary files lying.
QString uuidSuffix(const char* prefix) {
    return QLatin1String(prefix) + json::uuidText(QUuid::createUuid());
}

// write may take fewer bytes than asked. With 10 bytes and a first count of 4, the next call
// starts at offset 4 with 6 left. Empty input makes no call at all.
void writeFully(int fd, const QByteArray& bytes, const QString& path) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (count < 0) {
            // A signal interrupted the call before anything was written, so the same range is
            // tried again.
            if (errno == EINTR)
                continue;
            FileError::throwFromErrno(QStringLiteral("write"), path);
        }
        written += count;
    }
}

// The new file exists under a name no one else can guess, fully on disk before it is renamed.
void writeNewFile(const QByteArray& bytes, const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the call fail if the name is taken instead of writing into an existing file.
    // The owner-only mode stays with the file through the rename, so it becomes the mode of the
    // saved file.
    filesystem::UniqueFd fd(
        ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (fd.get() < 0)
        FileError::throwFromErrno(QStringLiteral("create"), path);
    try {
        writeFully(fd.get(), bytes, path);
        if (::fsync(fd.get()) != 0)
            FileError::throwFromErrno(QStringLiteral("flush"), path);
        // release gives up ownership before close, so the destructor does not close the same
        // number again, which by then could belong to another open file.
        if (::close(fd.release()) != 0)
            FileError::throwFromErrno(QStringLiteral("close"), path);
    } catch (...) {
        // This happens for either OnFailedReplace value; that choice covers only a failed rename.
        // A half-written file is of no use to keep.
        filesystem::removeQuietly(path);
        throw;
    }
}

// The path without its last extension: "<folder>/<stem>".
QString jsonReplacementStem(const QString& path) {
    const QString name = filesystem::nameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // For "/d/tags.json" the name has 9 characters and its dot is at 4, so 5 are cut and "/d/tags"
    // remains. A dot at 0 marks a hidden name, not an extension, and such a path is returned
    // whole.
    return dot > 0 ? path.left(path.size() - (name.size() - dot)) : path;
}

void syncFolder(const QString& folder) {
    const filesystem::UniqueFd fd(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Failures are ignored here, because the rename has already taken effect and the new content
    // is in place.
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

} // namespace

QString AtomicJSONFile::temporarySibling(const QString& path, TemporaryName form) {
    if (form == TemporaryName::appended)
        return path + uuidSuffix(".tmp-");
    return jsonReplacementStem(path) + uuidSuffix(".json.tmp-");
}

AtomicJSONFile::Leftovers AtomicJSONFile::leftoversOf(const QString& path) {
    const QString name = filesystem::nameOf(path);
    const QString replaced =
        filesystem::nameOf(jsonReplacementStem(path)) + QStringLiteral(".json");
    QStringList prefixes{name};
    // "notes.txt" needs both "notes.txt" and "notes.json". For "state" the second name
    // "state.json" already begins with the first, so one prefix finds both forms.
    if (!replaced.startsWith(name))
        prefixes.append(replaced);
    return {filesystem::folderOf(path), prefixes};
}

void AtomicJSONFile::removeLeftoverTemporaryFiles(const Leftovers& leftovers) {
    static const QRegularExpression temporary(
        QStringLiteral("\\.tmp-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QDir dir(leftovers.folder);
    QStringList patterns;
    for (const QString& prefix : leftovers.prefixes)
        patterns.append(prefix + QStringLiteral("*.tmp-*"));
    // The wildcards only narrow the list; the expression then demands a complete UUID at the end,
    // so "tags.json.tmp-old" stays. Without the Hidden flag the leftovers of a file whose name
    // starts with a dot would be missed.
    for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System)) {
        if (temporary.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
    }
}

void AtomicJSONFile::throwAsFileError(const AdvisoryFileTransactionLockError& error) {
    // Without a failed call of its own, the error is represented by its first cleanup failure. On
    // an empty list value(0) yields a default record with error number 0.
    const AdvisoryFileLockSystemFailure failure =
        error.failure() ? *error.failure() : error.cleanup().value(0);
    throw FileError(failure.operation, failure.path, failure.errorNumber);
}

std::optional<QByteArray> AtomicJSONFile::readIfPresent(const QString& path) {
    // A missing file gives no value, while an empty file gives an empty byte array, so callers can
    // tell them apart.
    if (!filesystem::exists(path))
        return std::nullopt;
    return filesystem::readAll(path);
}

void AtomicJSONFile::write(const QJsonValue& value, const QString& path, TemporaryName name,
                           OnFailedReplace onFailure) {
    writeBytes(json::prettyBytes(value), path, name, onFailure);
}

void AtomicJSONFile::writeBytes(const QByteArray& bytes, const QString& path, TemporaryName name,
                                OnFailedReplace onFailure) {
    const QString temporary = temporarySibling(path, name);
    writeNewFile(bytes, temporary);
    // The temporary file lies in the same folder, as rename cannot move a file between file
    // systems.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) !=
        0) {
        // Saved at once, because removing the temporary file can overwrite errno.
        const int number = errno;
        if (onFailure == OnFailedReplace::removeTemporary)
            filesystem::removeQuietly(temporary);
        throw FileError(QStringLiteral("replace"), path, number);
    }
    // The rename itself must survive a power cut, not only the bytes.
    syncFolder(filesystem::folderOf(path));
}

std::optional<QString> AtomicJSONFile::moveCorruptAside(const QString& path) {
    const QString aside = path + uuidSuffix(".corrupt-");
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return std::nullopt;
    return aside;
}

void AtomicJSONFile::setAsideBeforeOverwrite(const QString& path) {
    if (!filesystem::exists(path))
        return;
    const auto aside = moveCorruptAside(path);
    if (!aside)
        FileError::throwFromErrno(QStringLiteral("move unreadable file aside"), path);
    // Only the file names are logged, without their folder.
    DiagnosticLog::shared().warning(
        QStringLiteral("persistence"),
        QStringLiteral("kept the unreadable %1 as %2 before saving over it")
            .arg(filesystem::nameOf(path), filesystem::nameOf(*aside)));
}

} // namespace pelicarte
