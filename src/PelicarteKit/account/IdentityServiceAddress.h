#pragma once

#include <QSettings>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace pelicarte {

// Where the maker's identity service answers: one origin, read from the setting
// "pelicarte.identityServiceURL". Only HTTPS is accepted, or plain HTTP to this computer (for
// local stand-ins), so the session token never crosses a network in the clear.
class IdentityServiceAddress {
public:
    static constexpr const char* settingKey = "pelicarte.identityServiceURL";

    // The origin (scheme, host, port) of an acceptable address text, or nothing.
    static std::optional<IdentityServiceAddress> parse(const QString& text);
    // The configured address, or nothing when the setting is absent or not acceptable.
    static std::optional<IdentityServiceAddress> configured(const QSettings& settings);
    static std::optional<IdentityServiceAddress> configured();

    const QUrl& origin() const { return m_origin; }
    // "/api/v1" followed by the components, each percent-encoded as one path segment.
    QUrl apiURL(const QStringList& components) const;
    // "/login" with the one query item embedded=1.
    QUrl loginPageURL() const;
    // Whether a cookie of this domain would be sent to the identity host: the host itself or a
    // parent domain of it (a leading dot ignored).
    bool hostReceivesCookieDomain(const QString& domain) const;

private:
    explicit IdentityServiceAddress(QUrl origin) : m_origin(std::move(origin)) {}

    QUrl m_origin;
};

} // namespace pelicarte
