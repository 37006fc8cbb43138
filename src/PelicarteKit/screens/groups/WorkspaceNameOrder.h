#pragma once

#include "PelicarteCore/model/Workspace.h"

#include <QList>

namespace pelicarte::WorkspaceNameOrder {

// Whether a's name sorts before b's in the user's locale, ignoring case, keeping accents, and
// reading digits as characters (so "w10" comes before "w2").
bool comesBefore(const Workspace& a, const Workspace& b);

// The workspaces in name order; names that compare equal keep their given order.
QList<Workspace> sorted(QList<Workspace> workspaces);

} // namespace pelicarte::WorkspaceNameOrder
