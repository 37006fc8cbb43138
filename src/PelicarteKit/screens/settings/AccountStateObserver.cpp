#include "PelicarteKit/screens/settings/AccountStateObserver.h"

#include "PelicarteKit/account/GatewaySessionReading.h"

namespace pelicarte::AccountStateObserver {

void observe(const GatewaySessionReading& session, QObject* context,
             const std::function<void(AccountDisplayState)>& handler) {
    // Subscribers see the new value before the session stores it: combine it with the other.
    session.apiKey().subscribe(context, [&session, handler](const std::optional<QString>& key) {
        handler(accountDisplayState(key.has_value(), session.sessionExpired().get()));
    });
    session.sessionExpired().subscribe(context, [&session, handler](bool expired) {
        handler(accountDisplayState(session.apiKey().get().has_value(), expired));
    });
}

} // namespace pelicarte::AccountStateObserver
