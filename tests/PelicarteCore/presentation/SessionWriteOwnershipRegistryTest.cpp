/*
 * Follows the registry that decides which of several overlapping attempts may change what a
 * server's row shows. An attempt claims a lease, then publishes or cancels with it; a newer claim
 * of the same kind makes the older lease stale, and a stale lease gets nullopt and changes
 * nothing. Presentation and data leases are numbered apart, and a new lifetime restarts both
 * counts under another token. The last two tests check the projection's derived state and the raw
 * texts of the sources without a registry.
 */
#include "PelicarteCore/presentation/SessionWriteOwnershipRegistry.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

using Phase = ServerPresentationProjection::Phase;

// Random for each run and shared by the tests. Each registry test builds its own registry, so no
// row or lease carries over from one to the next.
const QUuid server = QUuid::createUuid();

// The values are fixed, so two calls compare equal and a test can alter a single field to get a
// different diagnostic.
ConnectionDiagnostic refused() {
    ConnectionDiagnostic diagnostic;
    diagnostic.category = ConnectionFailureCategory::unreachable;
    diagnostic.userFacingMessage = "The server refused the connection.";
    diagnostic.host = "example.org";
    diagnostic.port = 22;
    return diagnostic;
}

// Brings the server's row to `connected` through one finished refresh.
void connect(SessionWriteOwnershipRegistry& registry) {
    const PresentationClaim claim = registry.claimPresentation(server, SessionWriteSource::refresh);
    // Nothing claims in between, so the lease is still current and the publish must succeed.
    // ASSERT_TRUE requires a function that returns void.
    ASSERT_TRUE(registry.publishPresentation(claim.lease, Phase::connected()));
}

} // namespace

TEST(SessionWriteOwnershipRegistry, OverlappingRefreshesLeaveTheRowToTheLatest) {
    SessionWriteOwnershipRegistry registry;
    const PresentationClaim a = registry.claimPresentation(server, SessionWriteSource::refresh);
    const SessionWriteLease aData = registry.claimDataLease(server, SessionWriteSource::refresh);
    // Claiming alone already moves the row to connecting and records the source, before anything
    // is published. Both kinds of lease start at operation 1.
    EXPECT_EQ(a.projection.phase, Phase::connecting());
    EXPECT_EQ(a.projection.source, SessionWriteSource::refresh);
    EXPECT_EQ(a.lease.operation, 1u);
    EXPECT_EQ(aData.operation, 1u);

    // The second attempt claims both kinds again, which makes both leases of the first one stale.
    const PresentationClaim b =
        registry.claimPresentation(server, SessionWriteSource::doSomethingForMe);
    const SessionWriteLease bData =
        registry.claimDataLease(server, SessionWriteSource::doSomethingForMe);

    // The first attempt finishes late. Neither its publish nor its cancel may touch the row, so
    // the row is compared with b's projection after each of them.
    EXPECT_EQ(registry.publishPresentation(a.lease, Phase::connected()), std::nullopt);
    EXPECT_FALSE(registry.isCurrent(aData));
    EXPECT_EQ(registry.presentationProjection(server), b.projection);
    EXPECT_EQ(registry.cancelPresentation(a.lease), std::nullopt);
    EXPECT_EQ(registry.presentationProjection(server), b.projection);

    EXPECT_TRUE(registry.isCurrent(bData));
    const auto published = registry.publishPresentation(b.lease, Phase::connected());
    ASSERT_TRUE(published);
    EXPECT_TRUE(published->isConnected());
    // The published row takes its source from the lease, as publishPresentation is given only the
    // lease and the phase.
    EXPECT_EQ(published->source, SessionWriteSource::doSomethingForMe);
    EXPECT_EQ(registry.presentationProjection(server), *published);
}

TEST(SessionWriteOwnershipRegistry, CancelPutsBackThePhaseShownBeforeTheFirstOverlappingAttempt) {
    SessionWriteOwnershipRegistry registry;
    connect(registry);
    const PresentationClaim a = registry.claimPresentation(server, SessionWriteSource::newTerminal);
    // The row already shows connecting because of a. The restore phase must come from before a, or
    // cancelling b would leave the row at connecting with no attempt behind it.
    const PresentationClaim b = registry.claimPresentation(server, SessionWriteSource::recovery);
    EXPECT_EQ(b.lease.restorePhase, Phase::connected());
    EXPECT_EQ(registry.publishPresentation(a.lease, Phase::failed(refused())), std::nullopt);

    const auto restored = registry.cancelPresentation(b.lease);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->phase, Phase::connected());
    // Unlike a published row, a cancelled one names no source.
    EXPECT_EQ(restored->source, std::nullopt);
    EXPECT_EQ(registry.presentationProjection(server), *restored);

    // The next attempt restores the restored phase.
    EXPECT_EQ(registry.claimPresentation(server, SessionWriteSource::refresh).lease.restorePhase,
              Phase::connected());
}

TEST(SessionWriteOwnershipRegistry, LeasesStayCurrentUntilANewerClaimOfTheirKind) {
    SessionWriteOwnershipRegistry registry;
    const SessionWriteLease data = registry.claimDataLease(server, SessionWriteSource::refresh);
    const PresentationClaim claim = registry.claimPresentation(server, SessionWriteSource::refresh);
    registry.claimPresentation(server, SessionWriteSource::refresh);
    // Two presentation claims have been made since the data lease was taken.
    EXPECT_TRUE(registry.isCurrent(data)) << "presentation claims do not touch data leases";

    const PresentationClaim latest =
        registry.claimPresentation(server, SessionWriteSource::refresh);
    // This is only the second data claim, so it gets 2 although three presentation claims have
    // been made. The first data lease goes stale at this point.
    EXPECT_EQ(registry.claimDataLease(server, SessionWriteSource::refresh).operation, 2u);
    EXPECT_FALSE(registry.isCurrent(data));
    EXPECT_EQ(registry.publishPresentation(claim.lease, Phase::connected()), std::nullopt);

    // Publishing twice with the current lease succeeds; cancelling afterwards puts back its
    // restore phase (idle: nothing was shown before).
    EXPECT_TRUE(registry.publishPresentation(latest.lease, Phase::connected()));
    const auto again = registry.publishPresentation(latest.lease, Phase::failed(refused()));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->failureDiagnostic(), refused());
    const auto cancelled = registry.cancelPresentation(latest.lease);
    ASSERT_TRUE(cancelled);
    // Comparing with a whole idle projection also checks that the source is cleared and that the
    // cancel keeps the lifetime token.
    EXPECT_EQ(*cancelled, ServerPresentationProjection::idle(server, latest.lease.lifetimeToken));
}

TEST(SessionWriteOwnershipRegistry, Lifetimes) {
    SessionWriteOwnershipRegistry registry;
    const QUuid unseen = QUuid::createUuid();
    // An unseen server reads as idle under a random token that stays its token.
    const ServerPresentationProjection idle = registry.presentationProjection(unseen);
    EXPECT_FALSE(idle.lifetimeToken.isNull());
    EXPECT_EQ(idle, ServerPresentationProjection::idle(unseen, idle.lifetimeToken));
    // Reading the row has already fixed the token, so ensureLifetime returns that one and passes
    // over the new token it is offered.
    EXPECT_EQ(registry.currentLifetime(unseen), idle.lifetimeToken);
    EXPECT_EQ(registry.ensureLifetime(unseen, QUuid::createUuid()), idle.lifetimeToken);

    // isCurrent does not create a record: ensureLifetime afterwards still takes its token.
    const QUuid other = QUuid::createUuid();
    const QUuid saved = QUuid::createUuid();
    // The lease is put together by hand, with operation 0 where the first claim would give 1.
    EXPECT_FALSE(registry.isCurrent({other, saved, 0, SessionWriteSource::refresh}));
    EXPECT_EQ(registry.ensureLifetime(other, saved), saved);

    // A second ensureLifetime keeps the record and its leases.
    const SessionWriteLease data = registry.claimDataLease(other, SessionWriteSource::refresh);
    const PresentationClaim claim = registry.claimPresentation(other, SessionWriteSource::refresh);
    // A lease carries the token of the lifetime it was claimed in, which later tells it from a
    // lease with the same number.
    EXPECT_EQ(data.lifetimeToken, saved);
    EXPECT_EQ(registry.ensureLifetime(other, QUuid::createUuid()), saved);
    EXPECT_TRUE(registry.isCurrent(data));

    // A new lifetime makes old leases stale even where the operation numbers match again.
    const QUuid renewed = QUuid::createUuid();
    EXPECT_EQ(registry.beginNewLifetime(other, renewed), renewed);
    // The claim above had put the row at connecting; the new lifetime drops that at once and shows
    // idle under the renewed token.
    EXPECT_EQ(registry.presentationProjection(other),
              ServerPresentationProjection::idle(other, renewed));
    const SessionWriteLease newData = registry.claimDataLease(other, SessionWriteSource::refresh);
    const PresentationClaim newClaim =
        registry.claimPresentation(other, SessionWriteSource::refresh);
    // Both counts start over, so the old and new data leases each hold operation 1. A check of the
    // number alone would accept the old lease; the token is what rejects it.
    EXPECT_EQ(newData.operation, data.operation);
    EXPECT_EQ(newClaim.lease.operation, claim.lease.operation);
    EXPECT_FALSE(registry.isCurrent(data));
    EXPECT_TRUE(registry.isCurrent(newData));
    EXPECT_EQ(registry.publishPresentation(claim.lease, Phase::connected()), std::nullopt);
    // Had the old claim been accepted, the row would now read connected instead of the new claim's
    // connecting.
    EXPECT_EQ(registry.presentationProjection(other), newClaim.projection);
}

TEST(ServerPresentationProjection, DerivedStateAndPhaseEquality) {
    const QUuid token = QUuid::createUuid();
    const ServerPresentationProjection failed{server, token, Phase::failed(refused()),
                                              SessionWriteSource::recovery};
    // A failed row counts in the combined check but not in isConnecting; an idle row counts in
    // neither isConnectingOrFailed nor isConnected.
    EXPECT_TRUE(failed.isConnectingOrFailed());
    EXPECT_FALSE(failed.isConnected());
    EXPECT_FALSE(failed.isConnecting());
    EXPECT_EQ(failed.failureDiagnostic(), refused());

    const auto idle = ServerPresentationProjection::idle(server, token);
    EXPECT_FALSE(idle.isConnectingOrFailed());
    EXPECT_FALSE(idle.isConnected());
    EXPECT_EQ(idle.failureDiagnostic(), std::nullopt);
    EXPECT_EQ(idle.source, std::nullopt);

    ConnectionDiagnostic otherPort = refused();
    // Equality of failed phases reaches into the diagnostic: port 2222 against 22 is enough to
    // make two failures differ.
    otherPort.port = 2222;
    EXPECT_NE(Phase::failed(refused()), Phase::failed(otherPort));
    EXPECT_EQ(Phase::failed(refused()), Phase::failed(refused()));
    EXPECT_NE(Phase::connecting(), Phase::connected());
}

TEST(SessionWriteSource, RawValues) {
    // The texts are written out here, so renaming a source's raw text cannot pass unnoticed.
    const std::pair<SessionWriteSource, const char*> cases[] = {
        {SessionWriteSource::newTerminal, "newTerminal"},
        {SessionWriteSource::recovery, "recovery"},
        {SessionWriteSource::doSomethingForMe, "doSomethingForMe"},
        {SessionWriteSource::refresh, "refresh"},
        {SessionWriteSource::unspecified, "unspecified"},
    };
    for (const auto& [source, text] : cases) {
        EXPECT_EQ(sessionWriteSourceText(source), text);
        EXPECT_EQ(sessionWriteSourceFromText(text), source);
    }
    // The lookup respects letter case and answers an unknown text with nullopt, not with the
    // unspecified source.
    EXPECT_EQ(sessionWriteSourceFromText("Refresh"), std::nullopt);
    EXPECT_EQ(sessionWriteSourceFromText(""), std::nullopt);
}
