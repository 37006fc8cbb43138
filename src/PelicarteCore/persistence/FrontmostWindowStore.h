#pragma once

#include "PelicarteCore/persistence/FrontmostWindowStoring.h"
#include "PelicarteCore/persistence/ListStoreFile.h"

#include <optional>

namespace pelicarte {

// "frontmost-window.json": a JSON array of no marker or one, in the recovering form.
class FrontmostWindowStore : public FrontmostWindowStoring {
public:
    explicit FrontmostWindowStore(const std::optional<QString>& fileURL = std::nullopt);

    const QString& fileURL() const { return m_file.fileURL(); }

    // Markers after the first are ignored.
    std::optional<FrontmostWindowMarker> load() override;
    void save(const std::optional<FrontmostWindowMarker>& marker) override;

private:
    ListStoreFile m_file;
};

} // namespace pelicarte
