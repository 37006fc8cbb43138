#include "PelicarteCore/model/BundleInfo.h"

#include "BuildStamp.h"

namespace pelicarte::BundleInfo {

QVariantMap entries() {
    return {
        {QStringLiteral("CFBundleShortVersionString"), QString::fromLatin1(stamp::shortVersion)},
        {QStringLiteral("CFBundleVersion"), QString::fromLatin1(stamp::buildNumber)},
        {QStringLiteral("PLIAppStoreBuild"), stamp::appStoreBuild},
    };
}

static QString textEntry(const char* key) {
    const QVariant value = entries().value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("unknown");
}

QString shortVersion() {
    return textEntry("CFBundleShortVersionString");
}
QString buildNumber() {
    return textEntry("CFBundleVersion");
}

} // namespace pelicarte::BundleInfo
