#pragma once

#include "PelicarteCore/diagnostics/MemoryFootprintReading.h"

#include <memory>
#include <utility>

namespace pelicarte::testing {

// A test's own footprint: a callable that returns it at each reading.
template <typename Read> class FootprintBy final : public MemoryFootprintReading {
public:
    explicit FootprintBy(Read read) : m_read(std::move(read)) {}
    std::optional<quint64> footprintBytes() const override { return m_read(); }

private:
    Read m_read;
};

template <typename Read> std::shared_ptr<MemoryFootprintReading> footprintBy(Read read) {
    return std::make_shared<FootprintBy<Read>>(std::move(read));
}

} // namespace pelicarte::testing
