/*
 * Keeps at most one marker as a JSON array through a ListStoreFile, which does the locking, the
 * recovery and the atomic write.
 */
#include "PelicarteCore/persistence/FrontmostWindowStore.h"

#include "PelicarteCore/persistence/AppPaths.h"

namespace pelicarte {

FrontmostWindowStore::FrontmostWindowStore(const std::optional<QString>& fileURL)
    : m_file(fileURL ? *fileURL
                     : AppPaths::storeFile(QLatin1String(AppPaths::frontmostWindowFileName)),
             ListStoreForm::recovering) {}

// The result stays absent in three cases: no file, an empty array, or an undecodable file.
std::optional<FrontmostWindowMarker> FrontmostWindowStore::load() {
    std::optional<FrontmostWindowMarker> marker;
    m_file.load([&](const QByteArray& bytes) {
        const auto markers = AtomicJSONFile::decodeArray<FrontmostWindowMarker>(
            bytes, &FrontmostWindowMarker::fromJson);
        if (!markers.isEmpty())
            marker = markers.first();
    });
    return marker;
}

void FrontmostWindowStore::save(const std::optional<FrontmostWindowMarker>& marker) {
    QJsonArray markers;
    // An absent marker is saved as an empty array, which replaces the marker saved before.
    if (marker)
        markers.append(marker->toJson());
    m_file.save(markers);
}

} // namespace pelicarte
