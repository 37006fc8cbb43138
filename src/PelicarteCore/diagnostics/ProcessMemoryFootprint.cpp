/*
 * Answers the footprint interface with a fresh /proc reading at each call.
 */
#include "PelicarteCore/diagnostics/ProcessMemoryFootprint.h"

#include "PelicarteCore/diagnostics/MemoryFootprint.h"

namespace pelicarte {

std::optional<quint64> ProcessMemoryFootprint::footprintBytes() const {
    return MemoryFootprint::currentFootprintBytes();
}

} // namespace pelicarte
