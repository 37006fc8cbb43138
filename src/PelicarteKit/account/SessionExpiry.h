#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace pelicarte {

// An HTTP 401 from a service called with the account's credentials: the identity session expired.
constexpr int sessionExpiryHTTPStatus = 401;

// The HTTP status an error of the account-backed clients carries (chat, Dispatch gateway,
// settings sync, identity profile), or nothing.
std::optional<int> httpStatusForSessionExpiry(const std::exception_ptr& error);
bool errorIndicatesSessionExpired(const std::exception_ptr& error);
// The sentence shown for an expired sign-in, or nothing for any other error.
std::optional<QString> sessionExpiredMessage(const std::exception_ptr& error);

} // namespace pelicarte
