#pragma once

#include <QVariantMap>

namespace pelicarte {

// The application's build configuration: what an application bundle's information list carries
// elsewhere ("CFBundleShortVersionString", "CFBundleVersion", "PLIAppStoreBuild").
namespace BundleInfo {

QVariantMap entries();
QString shortVersion();
QString buildNumber();

} // namespace BundleInfo
} // namespace pelicarte
