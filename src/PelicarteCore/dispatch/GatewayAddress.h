#pragma once

#include <QSettings>
#include <QUrl>

// Where the maker's AI gateway answers: one origin (scheme, host, port) read from the setting
// "pelicarte.aiGatewayURL", shared by every gateway client; each client adds its own path.
namespace pelicarte::GatewayAddress {

inline constexpr const char* settingKey = "pelicarte.aiGatewayURL";
inline constexpr const char* chatCallPath = "/api/public/ai-config/call";

// The configured origin with the path; an empty URL when the setting is absent or unreadable.
QUrl configuredURL(const QSettings& settings, const QString& path);
QUrl configuredURL(const QString& path);

// Whether the gateway key may travel to this address: HTTPS, or plain HTTP to this computer, and
// no user name or password in it.
bool carriesKeySafely(const QUrl& url);

} // namespace pelicarte::GatewayAddress
