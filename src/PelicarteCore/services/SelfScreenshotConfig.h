#pragma once

#include "PelicarteCore/services/SelfScreenshotProtocol.h"

#include <QProcessEnvironment>
#include <QSettings>
#include <QString>

// The self-screenshot setting and shared secret, read alike by the running application and by
// its command-line client.
namespace pelicarte::SelfScreenshotConfig {

inline constexpr const char* enabledDefaultsKey = SelfScreenshotProtocol::enabledKey;
inline constexpr const char* secretVariable = "PELICARTE_SELFSHOT_SECRET";

// On unless a false value is stored.
bool isEnabled(const QSettings& defaults);

// PELICARTE_SELFSHOT_SECRET when set and not empty, unchanged; otherwise the installation's
// default secret.
QString secret(const QProcessEnvironment& environment);

} // namespace pelicarte::SelfScreenshotConfig
