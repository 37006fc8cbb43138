/*
 * Selects the remembered identities to drop but removes nothing itself. The prefix test comes
 * first, so other servers' entries stay whatever the live and restorable sets hold.
 */
#include "PelicarteCore/presentation/SessionViewModePruning.h"

namespace pelicarte::SessionViewModePruning {

QSet<QString> identitiesToPrune(const Identities& identities) {
    QSet<QString> stale;
    for (const QString& identity : identities.persistedIdentities) {
        if (identity.startsWith(identities.serverIdentityPrefix) &&
            !identities.liveIdentities.contains(identity) &&
            !identities.restorableIdentities.contains(identity))
            stale.insert(identity);
    }
    return stale;
}

} // namespace pelicarte::SessionViewModePruning
