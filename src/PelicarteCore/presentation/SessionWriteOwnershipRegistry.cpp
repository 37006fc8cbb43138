/*
 * Keeps one record per server with a lifetime token, two independent operation counters and the
 * projected phase. A claim raises its counter and hands out a lease with the token and the new
 * count. A lease is current while both still match the record, so a newer claim or a new lifetime
 * makes it stale without the registry having to track leases. Publishing and cancelling share one
 * path and differ only in the phase and source they leave behind.
 */
#include "PelicarteCore/presentation/SessionWriteOwnershipRegistry.h"

namespace pelicarte {

SessionWriteOwnershipRegistry::ServerAuthority::ServerAuthority(const QUuid& serverId,
                                                                const QUuid& token)
    : lifetimeToken(token), projection(ServerPresentationProjection::idle(serverId, token)) {}

QUuid SessionWriteOwnershipRegistry::ensureLifetime(const QUuid& serverId, const QUuid& token) {
    const auto found = m_authorities.constFind(serverId);
    if (found != m_authorities.cend())
        return found->lifetimeToken;
    m_authorities.insert(serverId, ServerAuthority(serverId, token));
    return token;
}

QUuid SessionWriteOwnershipRegistry::currentLifetime(const QUuid& serverId) {
    return authority(serverId).lifetimeToken;
}

QUuid SessionWriteOwnershipRegistry::beginNewLifetime(const QUuid& serverId, const QUuid& token) {
    // Both counters restart at 0, so an old lease with operation 1 has the same number as the
    // first claim of the new lifetime. Only a token that differs from the previous one keeps the
    // old lease stale.
    m_authorities.insert(serverId, ServerAuthority(serverId, token));
    return token;
}

SessionWriteLease SessionWriteOwnershipRegistry::claimDataLease(const QUuid& serverId,
                                                                SessionWriteSource source) {
    ServerAuthority& record = authority(serverId);
    ++record.latestDataOperation;
    return {serverId, record.lifetimeToken, record.latestDataOperation, source};
}

bool SessionWriteOwnershipRegistry::isCurrent(const SessionWriteLease& lease) const {
    const auto found = m_authorities.constFind(lease.serverId);
    return found != m_authorities.cend() && found->lifetimeToken == lease.lifetimeToken &&
           found->latestDataOperation == lease.operation;
}

PresentationClaim SessionWriteOwnershipRegistry::claimPresentation(const QUuid& serverId,
                                                                   SessionWriteSource source) {
    // With the phase idle, claim A and then claim B both carry idle as the phase to restore.
    // Cancelling A then returns nothing, and cancelling B brings back idle rather than the
    // connecting phase that A had set.
    ServerAuthority& record = authority(serverId);
    // While attempts overlap, the phase from before the first of them stays the one to restore.
    if (!record.presentationInFlight)
        record.stablePhase = record.projection.phase;
    record.presentationInFlight = true;
    ++record.latestPresentationOperation;
    record.projection = {serverId, record.lifetimeToken, Phase::connecting(), source};
    const PresentationLease lease{serverId, record.lifetimeToken,
                                  record.latestPresentationOperation, source, record.stablePhase};
    return {lease, record.projection};
}

std::optional<ServerPresentationProjection>
SessionWriteOwnershipRegistry::publishPresentation(const PresentationLease& lease,
                                                   const Phase& phase) {
    return settle(lease, phase, lease.source);
}

std::optional<ServerPresentationProjection>
SessionWriteOwnershipRegistry::cancelPresentation(const PresentationLease& lease) {
    return settle(lease, lease.restorePhase, std::nullopt);
}

ServerPresentationProjection
SessionWriteOwnershipRegistry::presentationProjection(const QUuid& serverId) {
    return authority(serverId).projection;
}

SessionWriteOwnershipRegistry::ServerAuthority&
SessionWriteOwnershipRegistry::authority(const QUuid& serverId) {
    auto found = m_authorities.find(serverId);
    if (found == m_authorities.end())
        found = m_authorities.insert(serverId, ServerAuthority(serverId, QUuid::createUuid()));
    return *found;
}

std::optional<ServerPresentationProjection>
SessionWriteOwnershipRegistry::settle(const PresentationLease& lease, const Phase& phase,
                                      std::optional<SessionWriteSource> source) {
    // Looks the record up without authority(), so a lease for an unknown server creates no record.
    const auto found = m_authorities.find(lease.serverId);
    if (found == m_authorities.end() || found->lifetimeToken != lease.lifetimeToken ||
        found->latestPresentationOperation != lease.operation)
        return std::nullopt;
    found->projection = {lease.serverId, found->lifetimeToken, phase, source};
    found->stablePhase = phase;
    // Ends the overlap: the next claim takes the phase settled here as the one to restore.
    found->presentationInFlight = false;
    return found->projection;
}

} // namespace pelicarte
