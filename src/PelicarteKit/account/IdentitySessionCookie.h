#pragma once

#include "PelicarteKit/account/IdentityServiceAddress.h"

#include <QList>
#include <QNetworkCookie>

#include <optional>

namespace pelicarte {

// The identity service's session cookie in the sign-in page's cookie store.
namespace IdentitySessionCookie {

inline constexpr const char* name = "norvanta_session";

// The value of the first cookie named exactly "norvanta_session", or nothing.
std::optional<QString> valueIn(const QList<QNetworkCookie>& cookies);
// The same, among the cookies the identity host would receive (its domain or a parent), so a
// cookie of that name set by another site is never reported.
std::optional<QString> valueFor(const IdentityServiceAddress& address,
                                const QList<QNetworkCookie>& cookies);
// The session cookie without a domain: set with the identity origin, it is host-only there.
QNetworkCookie make(const IdentityServiceAddress& address, const QString& value);

} // namespace IdentitySessionCookie

} // namespace pelicarte
