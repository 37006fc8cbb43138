#pragma once

#include "PelicarteCore/services/LiveDebugMutationProposal.h"

#include <QUuid>

namespace pelicarte::testing {

// A well-formed proposal, sent in the session "session-" + id, to set a saved server's port.
LiveDebugMutationProposal portProposal(const QString& id, const QUuid& serverId, qint64 port);

} // namespace pelicarte::testing
