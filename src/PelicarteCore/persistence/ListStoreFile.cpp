#include "PelicarteCore/persistence/ListStoreFile.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/persistence/FileSystem.h"

#include <cerrno>

namespace pelicarte {

ListStoreFile::ListStoreFile(QString fileURL, ListStoreForm form)
    : m_fileURL(std::move(fileURL)), m_form(form) {}

void ListStoreFile::load(const std::function<void(const QByteArray&)>& decode) {
    const std::lock_guard guard(m_lock);
    std::optional<QByteArray> bytes;
    try {
        bytes = AtomicJSONFile::readIfPresent(m_fileURL);
    } catch (...) {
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

void ListStoreFile::save(const QJsonValue& value) {
    const std::lock_guard guard(m_lock);
    if (m_failedToLoad)
        setAsideUnreadableFile();
    if (m_form == ListStoreForm::recovering)
        AtomicJSONFile::write(value, m_fileURL);
    else
        AtomicJSONFile::write(value, m_fileURL, AtomicJSONFile::TemporaryName::jsonReplacement,
                              AtomicJSONFile::OnFailedReplace::keepTemporary);
}

void ListStoreFile::setAsideUnreadableFile() {
    if (filesystem::exists(m_fileURL)) {
        const auto aside = AtomicJSONFile::moveCorruptAside(m_fileURL);
        if (!aside)
            FileError::throwFromErrno(QStringLiteral("move unreadable file aside"), m_fileURL);
        DiagnosticLog::shared().warning(
            QStringLiteral("persistence"),
            QStringLiteral("kept the unreadable %1 as %2 before saving over it")
                .arg(filesystem::nameOf(m_fileURL), filesystem::nameOf(*aside)));
    }
    m_failedToLoad = false;
}

} // namespace pelicarte
