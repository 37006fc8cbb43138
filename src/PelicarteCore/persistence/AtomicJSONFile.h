#pragma once

#include "PelicarteCore/json/JsonCoding.h"

#include <QByteArray>
#include <QList>
#include <QString>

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

    // Removes the temporary files that killed writers left in `folder`: names beginning with
    // `prefix` and ending in ".tmp-<UUID>". Only for callers holding the lock that every writer
    // of those files takes, so no live writer's file is among them.
    static void removeLeftoverTemporaryFiles(const QString& folder, const QString& prefix);
};

} // namespace pelicarte
