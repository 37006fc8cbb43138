#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// A failed load of the sign-in page. URL-loading codes are the classic ones (-999 cancelled,
// -1001 timed out, ...); the web engine's own error codes are translated onto them so that every
// failure text stays the same whatever engine reports it.
struct LoginPageFailure {
    enum class Domain { urlLoading, other };

    Domain domain = Domain::other;
    int code = 0;
    QString description;

    static constexpr int cancelledCode = -999;
    static constexpr int timedOutCode = -1001;

    // The failure of a web-engine network error code, or nothing when the code is no failure
    // (an HTTP status is a loaded page).
    static std::optional<LoginPageFailure> fromEngineError(bool isHttpStatus, int engineCode,
                                                           const QString& description);
};

// False for a cancelled load; true for every other failure.
bool shouldShowLoginPageFailure(const LoginPageFailure& failure);
QString loginPageFailureMessage(const LoginPageFailure& failure);

} // namespace pelicarte
