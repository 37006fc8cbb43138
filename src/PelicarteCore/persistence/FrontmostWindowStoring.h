#pragma once

#include "PelicarteCore/persistence/FrontmostWindowMarker.h"

#include <optional>

namespace pelicarte {

// Keeps which window was frontmost; absent means none is known.
class FrontmostWindowStoring {
public:
    virtual ~FrontmostWindowStoring() = default;
    virtual std::optional<FrontmostWindowMarker> load() = 0;
    virtual void save(const std::optional<FrontmostWindowMarker>& marker) = 0;
};

} // namespace pelicarte
