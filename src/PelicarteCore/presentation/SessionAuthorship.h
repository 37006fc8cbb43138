#pragma once

#include "PelicarteCore/presentation/IdentityResolver.h"

#include <QStringList>

namespace pelicarte::SessionAuthorship {

// Whether the viewer is one of the session's owners; administrator status plays no part.
bool viewerOwns(const QSet<QString>& ownerLogins, const QString& viewerLogin,
                const IdentityResolver& resolver);

// The owner logins that are not blank after trimming.
QStringList nonBlankOwners(const QSet<QString>& ownerLogins);
bool anyOwnerIsPerson(const QStringList& ownerLogins, const QString& person,
                      const IdentityResolver& resolver);

} // namespace pelicarte::SessionAuthorship
