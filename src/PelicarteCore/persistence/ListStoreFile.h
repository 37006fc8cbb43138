#pragma once

#include "PelicarteCore/persistence/AtomicJSONFile.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <mutex>

namespace pelicarte {

// Recovering: an undecodable file is moved aside and loads as empty. Strict: the load fails and
// the file stays where it is.
enum class ListStoreForm { recovering, strict };

// The file of one small store: whole-file loads and atomic saves, serialised per instance. A file
// that failed to load in this run is moved aside before the first save over it, so a file the
// program could not read (written by a newer version, say) is never silently destroyed.
class ListStoreFile {
public:
    ListStoreFile(QString fileURL, ListStoreForm form);

    const QString& fileURL() const { return m_fileURL; }

    // Calls decode with the file's bytes; it is not called when there is no file. A
    // json::DecodeError from decode follows the form; a read error is raised.
    void load(const std::function<void(const QByteArray&)>& decode);
    // Returns the bytes written.
    QByteArray save(const QJsonValue& value);
    // Saves a document already written in the stored (indented) form.
    void saveBytes(const QByteArray& bytes);

private:
    const QString m_fileURL;
    const ListStoreForm m_form;
    std::mutex m_lock;
    bool m_failedToLoad = false;
};

} // namespace pelicarte
