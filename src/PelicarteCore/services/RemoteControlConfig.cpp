/*
 * Reads the two switches and the shared secret from the settings and environment passed in, with a
 * default for each.
 */
#include "PelicarteCore/services/RemoteControlConfig.h"

#include "PelicarteCore/persistence/DefaultsValue.h"
#include "PelicarteCore/services/SelfScreenshotConfig.h"

namespace pelicarte::RemoteControlConfig {

bool isEnabled(const QSettings& defaults) {
    const QString key = QString::fromLatin1(enabledDefaultsKey);
    // The key is tested first because a missing value would otherwise read as off.
    return !defaults.contains(key) || DefaultsValue::boolean(defaults.value(key));
}

bool isInputEnabled(const QSettings& defaults) {
    return DefaultsValue::boolean(defaults.value(QString::fromLatin1(inputEnabledDefaultsKey)));
}

QString secret(const QProcessEnvironment& environment) {
    // The order is the precedence. A variable set to empty text is skipped like an unset one.
    for (const char* variable : {secretVariable, SelfScreenshotConfig::secretVariable})
        if (const QString value = environment.value(QString::fromLatin1(variable));
            !value.isEmpty())
            return value;
    return RemoteControlProtocol::defaultSecret();
}

} // namespace pelicarte::RemoteControlConfig
