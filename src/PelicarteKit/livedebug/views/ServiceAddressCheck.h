#pragma once

#include <QUrl>

namespace pelicarte::ServiceAddressCheck {

// Whether an address of one of the maker's services may carry the user's credentials: the secure
// scheme to any host, or the plain scheme only to this computer (local stand-ins). An address
// with a user name or password in it never qualifies.
bool isSecureOrLocal(const QUrl& url, QLatin1String secureScheme, QLatin1String plainScheme);

} // namespace pelicarte::ServiceAddressCheck
