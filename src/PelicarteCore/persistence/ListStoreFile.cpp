/*
 * Loads and saves one file whole, and remembers in m_failedToLoad whether the last load left a
 * file it could not take in. A save that finds the flag set puts that file aside before writing.
 */
#include "PelicarteCore/persistence/ListStoreFile.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

ListStoreFile::ListStoreFile(QString fileURL, ListStoreForm form)
    : m_fileURL(std::move(fileURL)), m_form(form) {}

// The lock is held while decode runs, so decode must not call back into this object.
void ListStoreFile::load(const std::function<void(const QByteArray&)>& decode) {
    const std::lock_guard guard(m_lock);
    std::optional<QByteArray> bytes;
    try {
        bytes = AtomicJSONFile::readIfPresent(m_fileURL);
    } catch (...) {
        // A file may be there though it could not be read, so the next save must not overwrite it.
        m_failedToLoad = true;
        throw;
    }
    if (!bytes) {
        m_failedToLoad = false;
        return;
    }
    try {
        decode(*bytes);
        m_failedToLoad = false;
    } catch (const json::DecodeError&) {
        if (m_form == ListStoreForm::strict) {
            m_failedToLoad = true;
            throw;
        }
        // When the move fails the file is still there, unread: protect it from the next save.
        m_failedToLoad = !AtomicJSONFile::moveCorruptAside(m_fileURL).has_value();
    }
}

QByteArray ListStoreFile::save(const QJsonValue& value) {
    const QByteArray bytes = json::prettyBytes(value);
    saveBytes(bytes);
    return bytes;
}

void ListStoreFile::saveBytes(const QByteArray& bytes) {
    const std::lock_guard guard(m_lock);
    if (m_failedToLoad) {
        AtomicJSONFile::setAsideBeforeOverwrite(m_fileURL);
        // Cleared only once the file is aside: if that step throws, the flag stays set and nothing
        // is written.
        m_failedToLoad = false;
    }
    AtomicJSONFile::transaction(m_fileURL, [&] {
        if (m_form == ListStoreForm::recovering)
            AtomicJSONFile::writeBytes(bytes, m_fileURL);
        else
            AtomicJSONFile::writeBytes(bytes, m_fileURL,
                                       AtomicJSONFile::TemporaryName::jsonReplacement,
                                       AtomicJSONFile::OnFailedReplace::keepTemporary);
    });
}

} // namespace pelicarte
