#pragma once

#include "PelicarteCore/presentation/IdentityResolver.h"

#include <optional>

// Whether a session on a server with ownership records is shown to the viewer. Servers without
// any record show every session and do not ask.
namespace pelicarte::SessionVisibility {

// Administrators with `showAll` see everything; a session without owners is shown to
// administrators only; otherwise one owner must be the viewer's person.
bool isVisible(const QSet<QString>& ownerLogins, const QString& viewerLogin,
               const IdentityResolver& resolver, bool showAll);
bool isVisible(const std::optional<QString>& ownerLogin, const QString& viewerLogin,
               const IdentityResolver& resolver, bool showAll);

} // namespace pelicarte::SessionVisibility
