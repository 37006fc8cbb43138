#pragma once

#include <QtGlobal>

#include <optional>

namespace pelicarte {

// Reads a memory footprint in bytes; absent when it cannot be read.
class MemoryFootprintReading {
public:
    virtual std::optional<quint64> footprintBytes() const = 0;

protected:
    ~MemoryFootprintReading() = default;
};

} // namespace pelicarte
