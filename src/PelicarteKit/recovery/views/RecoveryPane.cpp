/*
 * Appends whichever optional parts are set to the e-mail, so capacity "60%" without a pinned user
 * adds just " [60%]".
 */
#include "PelicarteKit/recovery/views/RecoveryPane.h"

namespace pelicarte {

QString RecoveryPane::resumeAccountMenuLabel(const TokenAccount& account) {
    QString label = account.email;
    if (account.capacityLabel)
        label += QStringLiteral(" [") + *account.capacityLabel + QLatin1Char(']');
    if (account.pinnedUser)
        label += QStringLiteral(" — ") + *account.pinnedUser;
    return label;
}

} // namespace pelicarte
