/*
 * Maps an account state to its symbol, tint and title, and picks from the caller's three details
 * the one that belongs to that state.
 */
#include "PelicarteKit/screens/settings/AccountStateLook.h"

#include "PelicarteKit/ui/SettingsStyle.h"

namespace pelicarte {

AccountStateLook AccountStateLook::of(AccountDisplayState state, const Details& details) {
    switch (state) {
    case AccountDisplayState::signedIn:
        return {QStringLiteral("checkmark.seal.fill"), SettingsStyle::green(),
                tr("Signed in to Norvanta"), details.signedIn};
    case AccountDisplayState::sessionExpired:
        return {QStringLiteral("exclamationmark.triangle.fill"), SettingsStyle::orange(),
                tr("Your session expired — sign in again"), details.sessionExpired};
    // Signed out shares the return after the switch, which also covers a value outside the
    // enumerators.
    case AccountDisplayState::signedOut:
        break;
    }
    return {QStringLiteral("person.fill.questionmark"), SettingsStyle::orange(),
            tr("Not signed in"), details.signedOut};
}

} // namespace pelicarte
