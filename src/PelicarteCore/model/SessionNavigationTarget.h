#pragma once

#include "PelicarteCore/model/SessionTarget.h"

namespace pelicarte {

struct SessionNavigationKind;

// A session to show in a window's detail stack: what open, adopt and switch requests carry, the
// payload of the session route and the drag item that moves a session between workspaces.
using SessionNavigationTarget = SessionTarget<SessionNavigationKind>;

} // namespace pelicarte
