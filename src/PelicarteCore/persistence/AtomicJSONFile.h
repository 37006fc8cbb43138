#pragma once

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/AdvisoryFileTransactionLock.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pelicarte {

// Whole-file JSON reading and writing for the stores. A write goes to a sibling with a fresh
// UUID in its name, is flushed to disk and renamed over the file in one step, so a reader or a
// crash sees either the old file or the new one whole. Errors are FileError.
class AtomicJSONFile {
public:
    AtomicJSONFile() = delete;

    enum class TemporaryName {
        appended,        // "<name>.tmp-<UUID>"
        jsonReplacement, // the last extension replaced: "<stem>.json.tmp-<UUID>"
    };
    enum class OnFailedReplace { removeTemporary, keepTemporary };

    static QString temporarySibling(const QString& path, TemporaryName form);

    // The file's bytes, or nothing when no file is there.
    static std::optional<QByteArray> readIfPresent(const QString& path);

    // Missing file: empty. A file that does not decode is moved aside and reads as empty.
    template <typename T, typename Decode>
    static QList<T> readArray(const QString& path, Decode decode) {
        const auto bytes = readIfPresent(path);
        if (!bytes)
            return {};
        try {
            return decodeArray<T>(*bytes, decode);
        } catch (const json::DecodeError&) {
            moveCorruptAside(path);
            return {};
        }
    }

    template <typename T, typename Decode>
    static QList<T> decodeArray(const QByteArray& bytes, Decode decode) {
        return json::list<T>(json::array(json::parse(bytes), u"file"), decode);
    }

    static void write(const QJsonValue& value, const QString& path,
                      TemporaryName name = TemporaryName::appended,
                      OnFailedReplace onFailure = OnFailedReplace::removeTemporary);
    static void writeBytes(const QByteArray& bytes, const QString& path,
                           TemporaryName name = TemporaryName::appended,
                           OnFailedReplace onFailure = OnFailedReplace::removeTemporary);

    // Renames the file to "<name>.corrupt-<UUID>" beside it; returns the new path, or nothing
    // when the move failed (never throws).
    static std::optional<QString> moveCorruptAside(const QString& path);

    // Before saving over a file that failed to load: moves it aside the same way and records
    // that in the diagnostic log, so nothing the user had is destroyed. Throws FileError when
    // the file is there and cannot be moved; does nothing when it is gone.
    static void setAsideBeforeOverwrite(const QString& path);

    // Where the temporary files of a set of files lie: names in `folder` beginning with one of
    // `prefixes` and ending in ".tmp-<UUID>".
    struct Leftovers {
        QString folder;
        QStringList prefixes;
    };
    // Both temporary forms of the file at `path`.
    static Leftovers leftoversOf(const QString& path);

    // Every writer of the files that `leftovers` covers writes inside this: it takes the
    // exclusive lock of `lockedPath` and, holding it, removes the temporary files that killed
    // writers left (no live writer is between creating one and renaming it), then runs the work.
    template <typename Work>
    static auto transaction(const QString& lockedPath, const Leftovers& leftovers,
                            const std::function<void()>& onContention, Work&& work) {
        return AdvisoryFileTransactionLock::withExclusiveLock(
            lockedPath, AdvisoryFileLockOperations::live(), onContention, [&] {
                removeLeftoverTemporaryFiles(leftovers);
                return work();
            });
    }
    // The transaction of one file: its own lock, its own leftovers. A failing lock is raised as
    // the FileError of its failed call, like every other file error of the stores that use it.
    template <typename Work> static auto transaction(const QString& path, Work&& work) {
        try {
            return transaction(path, leftoversOf(path), {}, std::forward<Work>(work));
        } catch (const AdvisoryFileTransactionLockError& error) {
            throwAsFileError(error);
        }
    }

private:
    [[noreturn]] static void throwAsFileError(const AdvisoryFileTransactionLockError& error);
    static void removeLeftoverTemporaryFiles(const Leftovers& leftovers);
};

} // namespace pelicarte
