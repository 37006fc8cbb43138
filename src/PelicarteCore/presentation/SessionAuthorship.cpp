/*
 * Compares owners and viewer as persons, not as login texts: both sides go through the resolver,
 * so different logins resolving to one person match. viewerOwns drops blank owners first, then
 * asks anyOwnerIsPerson.
 */
#include "PelicarteCore/presentation/SessionAuthorship.h"

#include <algorithm>

namespace pelicarte::SessionAuthorship {

bool viewerOwns(const QSet<QString>& ownerLogins, const QString& viewerLogin,
                const IdentityResolver& resolver) {
    const QStringList owners = nonBlankOwners(ownerLogins);
    // A blank viewer owns nothing, and this is settled before the resolver is asked.
    if (owners.isEmpty() || viewerLogin.trimmed().isEmpty())
        return false;
    return anyOwnerIsPerson(owners, resolver.person(viewerLogin), resolver);
}

QStringList nonBlankOwners(const QSet<QString>& ownerLogins) {
    QStringList owners;
    for (const QString& login : ownerLogins) {
        if (!login.trimmed().isEmpty())
            owners.append(login);
    }
    return owners;
}

// `person` must already be a resolver result; only the owner logins are resolved here.
bool anyOwnerIsPerson(const QStringList& ownerLogins, const QString& person,
                      const IdentityResolver& resolver) {
    return std::any_of(ownerLogins.cbegin(), ownerLogins.cend(),
                       [&](const QString& login) { return resolver.person(login) == person; });
}

} // namespace pelicarte::SessionAuthorship
