#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace pelicarte {

// A private folder through which two local processes hand each other whole files: it is a 0700
// folder of the user, files appear under their names only once written (0600, written under a
// hidden temporary name and renamed), and only regular files of at most 1 MiB are read. Both ends
// of the remote-control and self-screenshot channels and the instance records use it.
class FileExchangeFolder {
public:
    static constexpr qint64 maxFileBytes = 1024 * 1024;

    // Creates the folder (mode 0700) when missing and takes back any group or other access; a
    // link, a non-folder or a folder of another user is refused. Throws FileError.
    explicit FileExchangeFolder(QString path);

    const QString& path() const { return m_path; }

    // Why a name is not a plain name inside the folder (empty, hidden, holding a "/" or a NUL,
    // longer than the file system allows), or nothing when it is one.
    static std::optional<QString> nameProblem(const QString& name);

    // A plain name inside the folder. Throws FileError.
    void write(const QString& name, const QByteArray& bytes) const;
    // Nothing for a missing, oversized or non-regular file (a link included).
    std::optional<QByteArray> read(const QString& name) const;
    QStringList names() const;              // visible names, in the system's listing order
    void remove(const QString& name) const; // errors ignored
    // Creates an empty file, or sets the modification time of an existing one to now.
    void touch(const QString& name) const;
    std::optional<QDateTime> modifiedAt(const QString& name) const;

    // Answerer's end: each request file is read, answered with a named result file (or not) and
    // deleted, whatever happened. A folder named like a request is left alone, logged once.
    using Answer = std::function<std::optional<std::pair<QString, QByteArray>>(
        const QString& requestName, const QByteArray& bytes)>;
    void serve(const std::function<bool(const QString&)>& isRequest, const Answer& answer) const;

    // Asker's end: writes the request, then reads the result until it is accepted, and deletes
    // it. Without an accepted result in time, the request is taken back and nothing returned.
    std::optional<QByteArray> exchange(const QString& requestName, const QByteArray& request,
                                       const QString& resultName,
                                       const std::function<bool(const QByteArray&)>& accepts,
                                       std::chrono::milliseconds timeLimit,
                                       std::chrono::milliseconds pollInterval) const;

private:
    QString filePath(const QString& name) const;
    bool isFolder(const QString& name) const;

    QString m_path;
};

} // namespace pelicarte
