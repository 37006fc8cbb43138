#pragma once

#include "PelicarteCore/diagnostics/MemoryFootprintReading.h"

namespace pelicarte {

// This process's own footprint, read from /proc.
class ProcessMemoryFootprint final : public MemoryFootprintReading {
public:
    std::optional<quint64> footprintBytes() const override;
};

} // namespace pelicarte
