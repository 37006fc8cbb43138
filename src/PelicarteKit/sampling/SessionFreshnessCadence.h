#pragma once

#include <QtGlobal>

#include <chrono>

namespace pelicarte::SessionFreshnessCadence {

// How fresh the sessions on screen are kept.
constexpr std::chrono::seconds statusSamplerInterval{8};
constexpr qint64 statusSamplerIntervalSeconds = 8;
// Least time between two refreshes of one server's session titles during sampling.
constexpr double titleRefreshIntervalSeconds = 16.0;
// Failed sweeps in a row (after a successful one) after which a server's snapshot is stale.
constexpr int staleSweepThreshold = 3;

} // namespace pelicarte::SessionFreshnessCadence
