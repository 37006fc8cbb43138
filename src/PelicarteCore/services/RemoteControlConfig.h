#pragma once

#include "PelicarteCore/services/RemoteControlProtocol.h"

#include <QProcessEnvironment>
#include <QSettings>
#include <QString>

// The remote-control settings and shared secret, read alike by the running application and by
// its command-line client. Nothing is cached: each call reads the settings and environment given.
namespace pelicarte::RemoteControlConfig {

inline constexpr const char* enabledDefaultsKey = RemoteControlProtocol::enabledKey;
inline constexpr const char* inputEnabledDefaultsKey = RemoteControlProtocol::inputEnabledKey;
inline constexpr const char* secretVariable = "PELICARTE_REMOTECTRL_SECRET";

// On unless a false value is stored.
bool isEnabled(const QSettings& defaults);
// Off unless a true value is stored.
bool isInputEnabled(const QSettings& defaults);

// The first non-empty of PELICARTE_REMOTECTRL_SECRET and PELICARTE_SELFSHOT_SECRET, unchanged;
// otherwise (an empty environment included) the installation's default secret.
QString secret(const QProcessEnvironment& environment);

} // namespace pelicarte::RemoteControlConfig
