/*
 * Builds a proposal to change a server's port, with the port carried in intValue as given. For the
 * id "a" the session is "session-a", so proposals with different ids belong to different sessions.
 */
#include "support/model/LiveDebugProposals.h"

namespace pelicarte::testing {

LiveDebugMutationProposal portProposal(const QString& id, const QUuid& serverId, qint64 port) {
    LiveDebugMutationProposal proposal;
    proposal.type = QString::fromLatin1(liveDebugMutationProposalType);
    proposal.v = 1;
    proposal.session = QStringLiteral("session-") + id;
    proposal.id = id;
    proposal.kind = liveDebugMutationKindNames.name(LiveDebugMutationKind::setServerPort);
    proposal.serverId = serverId.toString(QUuid::WithoutBraces);
    proposal.intValue = port;
    return proposal;
}

} // namespace pelicarte::testing
