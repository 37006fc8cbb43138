/*
 * Decides visibility from the strongest right down: an administrator's showAll first, then the
 * unowned case, then a match of persons through SessionAuthorship.
 */
#include "PelicarteCore/presentation/SessionVisibility.h"

#include "PelicarteCore/presentation/SessionAuthorship.h"

namespace pelicarte::SessionVisibility {

bool isVisible(const QSet<QString>& ownerLogins, const QString& viewerLogin,
               const IdentityResolver& resolver, bool showAll) {
    const bool admin = resolver.isAdmin(viewerLogin);
    if (admin && showAll)
        return true;
    const QStringList owners = SessionAuthorship::nonBlankOwners(ownerLogins);
    // Owners that are all blank count as none, so such a session is shown to administrators even
    // without showAll.
    if (owners.isEmpty())
        return admin;
    return SessionAuthorship::anyOwnerIsPerson(owners, resolver.person(viewerLogin), resolver);
}

// An absent login becomes an empty set and so follows the rule for unowned sessions.
bool isVisible(const std::optional<QString>& ownerLogin, const QString& viewerLogin,
               const IdentityResolver& resolver, bool showAll) {
    QSet<QString> owners;
    if (ownerLogin)
        owners.insert(*ownerLogin);
    return isVisible(owners, viewerLogin, resolver, showAll);
}

} // namespace pelicarte::SessionVisibility
