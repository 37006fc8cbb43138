#include "PelicarteKit/account/SessionExpiry.h"

#include "PelicarteCore/dispatch/DispatchGatewayError.h"
#include "PelicarteCore/dispatch/OpenAIChatError.h"
#include "PelicarteCore/model/SettingsSyncError.h"
#include "PelicarteKit/account/IdentityProfileClient.h"

namespace pelicarte {

std::optional<int> httpStatusForSessionExpiry(const std::exception_ptr& error) {
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const OpenAIChatError& chat) {
        return chat.status();
    } catch (const DispatchGatewayError& dispatch) {
        return dispatch.status();
    } catch (const SettingsSyncError& sync) {
        return sync.status();
    } catch (const IdentityProfileClient::ProfileError& profile) {
        if (profile.kind() == IdentityProfileClient::ProfileError::Kind::http)
            return profile.status();
    } catch (...) {
    }
    return std::nullopt;
}

bool errorIndicatesSessionExpired(const std::exception_ptr& error) {
    return httpStatusForSessionExpiry(error) == sessionExpiryHTTPStatus;
}

std::optional<QString> sessionExpiredMessage(const std::exception_ptr& error) {
    if (!errorIndicatesSessionExpired(error))
        return std::nullopt;
    return QStringLiteral("Your Norvanta sign-in has expired. Sign in again on the Account tab "
                          "to keep using AI features.");
}

} // namespace pelicarte
