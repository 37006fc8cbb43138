#include "PelicarteCore/model/AppDistribution.h"

#include "BuildStamp.h"
#include "PelicarteCore/model/BundleInfo.h"

namespace pelicarte::AppDistribution {

bool isAppStoreBuild(bool compilationConditionAppStore, bool bundleFlag) {
    return compilationConditionAppStore || bundleFlag;
}

bool bundleAppStoreFlag(const QVariantMap& bundleEntries) {
    const QVariant value = bundleEntries.value(QStringLiteral("PLIAppStoreBuild"));
    return value.typeId() == QMetaType::Bool && value.toBool();
}

bool isAppStoreBuild() {
    return isAppStoreBuild(stamp::appStoreBuild, bundleAppStoreFlag(BundleInfo::entries()));
}

} // namespace pelicarte::AppDistribution
