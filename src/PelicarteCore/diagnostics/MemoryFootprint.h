#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace pelicarte::MemoryFootprint {

// The process's physical footprint in bytes, or absent when /proc cannot be read.
std::optional<quint64> currentFootprintBytes();

// The footprint is the dirty private memory plus what was swapped out (smaps_rollup); when
// that reads 0 or is missing, the resident size (VmRSS of status) stands in.
std::optional<quint64> footprintFromProc(const QByteArray& smapsRollup, const QByteArray& status);

} // namespace pelicarte::MemoryFootprint
