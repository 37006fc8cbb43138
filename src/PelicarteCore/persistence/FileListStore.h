#pragma once

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/persistence/AtomicJSONFile.h"
#include "PelicarteCore/persistence/ListStoreFile.h"
#include "PelicarteCore/persistence/ListStoring.h"

#include <optional>

namespace pelicarte {

// A list store backed by one JSON array file, in the form its element's traits name. Without a
// path it uses its file in the product folder (constructing then throws when that folder cannot
// be made); construction touches no file.
template <typename T> class FileListStore : public ListStoring<T> {
public:
    using Traits = ListStoreTraits<T>;

    explicit FileListStore(const std::optional<QString>& fileURL = std::nullopt)
        : m_file(fileURL ? *fileURL : AppPaths::storeFile(QLatin1String(Traits::fileName)),
                 Traits::form) {}

    const QString& fileURL() const { return m_file.fileURL(); }

    QList<T> loadAll() override {
        QList<T> entries;
        m_file.load([&](const QByteArray& bytes) {
            entries = AtomicJSONFile::decodeArray<T>(bytes, &Traits::decode);
        });
        return entries;
    }

    void saveAll(const QList<T>& entries) override {
        m_file.save(json::arrayOf(entries, &Traits::encode));
    }

private:
    ListStoreFile m_file;
};

} // namespace pelicarte
