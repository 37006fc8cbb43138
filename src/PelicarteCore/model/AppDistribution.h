#pragma once

#include <QVariantMap>

namespace pelicarte {

// Whether the running copy is the sandboxed store build.
namespace AppDistribution {

bool isAppStoreBuild();
bool isAppStoreBuild(bool compilationConditionAppStore, bool bundleFlag);

// The "PLIAppStoreBuild" entry of the given build configuration; only a Boolean counts.
bool bundleAppStoreFlag(const QVariantMap& bundleEntries);

} // namespace AppDistribution
} // namespace pelicarte
