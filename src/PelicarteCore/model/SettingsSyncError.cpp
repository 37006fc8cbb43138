/*
 * Turns a settings-sync failure into the sentence shown to the user, chosen by kind.
 */
#include "PelicarteCore/model/SettingsSyncError.h"

namespace pelicarte {

namespace {

constexpr qsizetype settingsSyncShownBodyLength = 160;

} // namespace

QString SettingsSyncError::description() const {
    switch (kind()) {
    case Kind::conflict:
        return QStringLiteral("Your settings were changed on another device. Restore them first, "
                              "then back up again.");
    case Kind::transport:
        return QStringLiteral("Couldn't reach your Norvanta account: ") + text();
    case Kind::badResponse:
        // The body is appended after arg() has run, so a "%1" inside it is shown as it stands.
        return QStringLiteral("Your account service returned an error (%1). ")
                   .arg(status().value_or(0)) +
               text().left(settingsSyncShownBodyLength);
    case Kind::decoding:
        return QStringLiteral("Couldn't read the settings from your account: ") + text();
    case Kind::notSignedIn:
        // Leaves the switch for the final return, which also serves any value without a case.
        break;
    }
    return QStringLiteral("Sign in to your Norvanta account first (Settings > Account).");
}

} // namespace pelicarte
