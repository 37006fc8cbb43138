#include "PelicarteCore/services/SelfScreenshotConfig.h"

#include "PelicarteCore/persistence/DefaultsValue.h"

namespace pelicarte::SelfScreenshotConfig {

bool isEnabled(const QSettings& defaults) {
    const QString key = QString::fromLatin1(enabledDefaultsKey);
    return !defaults.contains(key) || DefaultsValue::boolean(defaults.value(key));
}

QString secret(const QProcessEnvironment& environment) {
    const QString value = environment.value(QString::fromLatin1(secretVariable));
    return value.isEmpty() ? SelfScreenshotProtocol::defaultSecret() : value;
}

} // namespace pelicarte::SelfScreenshotConfig
