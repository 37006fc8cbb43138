/*
 * Covers how a starred session is brought back and how its details are kept up to date.
 * liveState() and plan() compare the favourite with the set of live ids, then choose between
 * leaving it alone, resuming a conversation and starting fresh. capturingLiveSnapshot() returns an
 * updated favourite from what a live session reports, and snapshotWorthPersisting() judges whether
 * the change deserves a save.
 */
#include "PelicarteCore/policy/FavoriteReconnect.h"

#include "support/TestClock.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::t0;
using namespace pelicarte::FavoriteReconnect;

namespace {

// Each call makes a new random id, so a test that compares favourites must copy one instead of
// calling this twice.
StarredSession favorite() {
    StarredSession star{QUuid::createUuid(), "agent", QString("sock"), t0};
    star.ownerUser = "ann";
    return star;
}

ProviderSessionRef ref(AgentKind kind, const QString& id,
                       std::optional<QString> owner = std::nullopt) {
    return {kind, id, owner, std::nullopt};
}

} // namespace

TEST(FavoriteReconnect, LiveStateAndPlan) {
    StarredSession bare = favorite();
    EXPECT_EQ(liveState(bare, {bare.id()}), LiveState::connected);
    EXPECT_EQ(plan(bare, {bare.id()}), Plan{AlreadyConnected{}});
    EXPECT_FALSE(isDisconnected(bare, {bare.id()}));

    // A reference of unknown kind cannot be resumed even though it has an id, so the plan is a
    // fresh session, with the launcher command if one is stored.
    StarredSession unknownRef = favorite();
    unknownRef.providerSessionRef = ref(AgentKind::unknown, "x");
    EXPECT_EQ(liveState(unknownRef, {}), LiveState::disconnectedFresh);
    EXPECT_EQ(plan(unknownRef, {}), Plan{FreshSession{std::nullopt}});
    unknownRef.launcherCommand = "claude --fast";
    EXPECT_EQ(plan(unknownRef, {}), Plan{FreshSession{QString("claude --fast")}});

    StarredSession codex = favorite();
    codex.providerSessionRef = ref(AgentKind::codex, "c-1");
    // Other agents get the whole reference back, while a Claude reference turns into a plain
    // conversation id and owner.
    EXPECT_EQ(plan(codex, {}), Plan{ResumeAgentConversation{*codex.providerSessionRef}});

    // The reference wins over the older stored id. Its own owner wins too; without one, the
    // favourite's owner "ann" fills in.
    StarredSession claude = favorite();
    claude.providerSessionRef = ref(AgentKind::claude, "k-1");
    claude.claudeConversationId = "older";
    EXPECT_EQ(plan(claude, {}), Plan{(ResumeConversation{"k-1", QString("ann")})});
    claude.providerSessionRef->ownerUser = "root";
    EXPECT_EQ(plan(claude, {}), Plan{(ResumeConversation{"k-1", QString("root")})});

    // An id of only spaces counts as missing, so the plan falls back to the stored conversation
    // id.
    StarredSession idOnly = favorite();
    idOnly.providerSessionRef = ref(AgentKind::gemini, "  ");
    idOnly.claudeConversationId = "conv";
    EXPECT_EQ(liveState(idOnly, {}), LiveState::disconnectedResumable);
    EXPECT_EQ(plan(idOnly, {}), Plan{(ResumeConversation{"conv", QString("ann")})});
}

TEST(FavoriteReconnect, CapturingNeverClearsWhatIsRemembered) {
    StarredSession star = favorite();
    star.lastTitle = "old title";
    star.claudeConversationId = "conv";
    const QDateTime now = t0.addSecs(60);

    // Empty strings and an unknown reference must leave the old values in place; only the
    // last-seen time moves.
    StarredSession expected = star;
    expected.lastSeenConnected = now;
    EXPECT_EQ(capturingLiveSnapshot(star,
                                    {.conversationId = QString(""),
                                     .ownerUser = QString(""),
                                     .title = QString(""),
                                     .providerSessionRef = ref(AgentKind::unknown, "z")},
                                    now),
              expected);

    // A reference to another agent and a conversation id can arrive together, and both are stored
    // without one replacing the other.
    const StarredSession both =
        capturingLiveSnapshot(star,
                              {.conversationId = QString("new"),
                               .title = QString("t"),
                               .launcherCommand = QString("gemini"),
                               .providerSessionRef = ref(AgentKind::gemini, "g-1")},
                              now);
    EXPECT_EQ(both.providerSessionRef, ref(AgentKind::gemini, "g-1"));
    EXPECT_EQ(both.claudeConversationId, QString("new"));
    EXPECT_EQ(both.lastTitle, QString("t"));
    EXPECT_EQ(both.launcherCommand, QString("gemini"));

    // A given but empty owner goes into the Claude reference, not into the favourite.
    const StarredSession emptyOwner = capturingLiveSnapshot(
        star, {.conversationId = QString("new"), .ownerUser = QString("")}, now);
    EXPECT_EQ(emptyOwner.providerSessionRef, ref(AgentKind::claude, "new", QString("")));
    EXPECT_EQ(emptyOwner.ownerUser, QString("ann"));

    // It works the other way as well: a Claude reference without a conversation id updates the
    // stored id to "k-2".
    const StarredSession claudeRef = capturingLiveSnapshot(
        star, {.ownerUser = QString("bob"), .providerSessionRef = ref(AgentKind::claude, "k-2")},
        now);
    EXPECT_EQ(claudeRef.claudeConversationId, QString("k-2"));
    EXPECT_EQ(claudeRef.ownerUser, QString("bob"));
}

TEST(FavoriteReconnect, WorthPersisting) {
    // A newer last-seen time alone is worth saving only from 300 s on, which avoids a write for
    // each small step; 1 s is ignored.
    StarredSession before = favorite();
    before.lastSeenConnected = t0;
    StarredSession after = before;
    after.lastSeenConnected = t0.addSecs(1);
    EXPECT_FALSE(snapshotWorthPersisting(before, after, 300));
    after.lastSeenConnected = t0.addSecs(300);
    EXPECT_TRUE(snapshotWorthPersisting(before, after, 300));

    // A new title or reference is saved at once, even with the time unchanged.
    StarredSession retitled = before;
    retitled.lastTitle = "new";
    EXPECT_TRUE(snapshotWorthPersisting(before, retitled, 300));
    StarredSession reowned = before;
    reowned.providerSessionRef = ref(AgentKind::codex, "c");
    EXPECT_TRUE(snapshotWorthPersisting(before, reowned, 300));

    // Gaining a first last-seen time is worth saving, but losing one is not.
    StarredSession neverSeen = before;
    neverSeen.lastSeenConnected.reset();
    EXPECT_TRUE(snapshotWorthPersisting(neverSeen, before, 300));
    EXPECT_FALSE(snapshotWorthPersisting(before, neverSeen, 300));
}
