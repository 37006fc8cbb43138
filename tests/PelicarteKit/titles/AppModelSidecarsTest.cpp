/*
 * Feeds sidecar records and agent session ids to the titles service and checks where they land: in
 * maps keyed by server, session and socket, in the matching workspace items and in the starred
 * sessions. The two kinds of input behave differently, since a sidecar pass adds to what is known
 * while a list of agent ids replaces the earlier ones of its server. The last test takes the
 * longer way through a scripted connection, where both are read in one pass and a failure of one
 * must hold back the other.
 */
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"

#include "PelicarteCore/persistence/StarredSessionsStore.h"
#include "PelicarteCore/tmux/TmuxService.h"
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_sidecars_test {

using Sidecar = TmuxListParser::SidecarTitle;
using AgentId = TmuxListParser::AgentSessionId;

class AppModelSidecars : public ::testing::Test {
protected:
    void SetUp() override {
        // The store has to be in the dependencies before make() builds the model. The test keeps
        // its own pointer to read back what was saved.
        fixture.dependencies.starredSessionsStore = stars;
        model = &fixture.make();
        saveServers(model->savedServersService(), {box});
    }
    // Reads the current list on each call. The reference points into that list, so use it at once
    // and call again after a change. An index out of range is an error.
    const WorkspaceItem& itemAt(qsizetype workspace, qsizetype index = 0) const {
        return model->workspaceList().workspaces().get().at(workspace).items.at(index);
    }

    AppModelFixture fixture;
    std::shared_ptr<InMemoryStarredSessionsStore> stars =
        std::make_shared<InMemoryStarredSessionsStore>();
    AppModel* model = nullptr;
    const Server box = namedServer(QStringLiteral("Box"));
};

// A record with a conversation id is never dropped for its title; one without is, whole.
TEST_F(AppModelSidecars, AConversationIdCarriesEvenATitleThatIsOnlyNoise) {
    // One item spells the default socket out and the other leaves it empty. Both mean the same
    // session, so the single record for s has to reach both workspaces.
    model->workspaceListService().replaceWorkspaces(
        {workspace("A", {item(box.id, "s", QString("default"))}),
         workspace("B", {item(box.id, "s")})});
    showStarred(fixture, {star(box.id, "s")});
    model->sessionTitlesService().applySidecarRecords(
        box.id, {Sidecar{std::nullopt, "s", "box.example", QString("conv-1"), std::nullopt},
                 Sidecar{std::nullopt, "t", "box.example", std::nullopt, std::nullopt}});

    const LiveTitleKey key{box.id, "s", std::nullopt};
    // Compares the whole map: one entry under the empty socket, none for the "default" spelling
    // and none for t, whose record had no conversation id.
    EXPECT_EQ(model->sessionTitles().liveSessionTitles().get(),
              (QHash<LiveTitleKey, QString>{{key, "box.example"}}));
    EXPECT_EQ(model->sessionTitles().restoredSessionTitles().get().value(key), "box.example");
    EXPECT_EQ(model->sessionTitles().claudeSessionIdsByTmux().get().value(key), "conv-1");
    for (qsizetype w = 0; w < 2; ++w) {
        EXPECT_EQ(itemAt(w).cachedTitle, "box.example");
        EXPECT_EQ(itemAt(w).claudeConversationId, "conv-1");
        EXPECT_EQ(itemAt(w).providerSessionRef, ProviderSessionRef::claude("conv-1", std::nullopt));
        // The items changed, so both workspaces carry the time of this pass.
        EXPECT_EQ(model->workspaceList().workspaces().get()[w].updatedAt, fixture.now);
    }
    EXPECT_EQ(model->favorites().starredSessions().get()[0].lastTitle, "box.example");
    // What the favourites show must also have been saved, or the new title would be lost with the
    // model.
    EXPECT_EQ(stars->loadAll(), model->favorites().starredSessions().get());
    EXPECT_FALSE(
        model->sessionTitles().restoredSessionTitles().get().contains({box.id, "t", std::nullopt}));
}

// The detached roster is rebuilt when a pass changes a session's conversation, and only then.
TEST_F(AppModelSidecars, ANewConversationIdRebuildsTheDetachedRoster) {
    const QSignalSpy rebuilt(&model->detachedConversationsService(),
                             &DetachedConversations::rosterRebuilt);
    // The title is empty, so the conversation id is the only news in this record.
    const QList<Sidecar> records{Sidecar{std::nullopt, "s", "", QString("conv-1"), std::nullopt}};
    model->sessionTitlesService().applySidecarRecords(box.id, records);
    EXPECT_EQ(rebuilt.count(), 1);
    // The same record again brings no new conversation, so the count stays at 1; a rebuild on each
    // pass would make it 2.
    model->sessionTitlesService().applySidecarRecords(box.id, records);
    EXPECT_EQ(rebuilt.count(), 1);
}

TEST_F(AppModelSidecars, WithoutIdOrTitleOnlyTheOwnerAndTheFavouritesSightingChange) {
    model->workspaceListService().replaceWorkspaces({workspace("A", {item(box.id, "s")})});
    // A copy and not a reference, because it is compared with the list as it stands after the
    // pass.
    const Workspace before = model->workspaceList().workspaces().get()[0];
    showStarred(fixture, {star(box.id, "s")});
    // A title of two blanks counts as none. The owner is still noted, under the session's key, but
    // nothing is written to the live titles or to the workspace.
    model->sessionTitlesService().applySidecarRecords(
        box.id, {Sidecar{std::nullopt, "s", "  ", std::nullopt, QString("ann")}});
    EXPECT_EQ(
        model->sessionTitles().claudeOwnerUsersByTmux().get().value({box.id, "s", std::nullopt}),
        "ann");
    EXPECT_TRUE(model->sessionTitles().liveSessionTitles().get().isEmpty());
    EXPECT_EQ(model->workspaceList().workspaces().get()[0], before);
    EXPECT_EQ(model->favorites().starredSessions().get()[0].lastSeenConnected, fixture.now);

    // Seen again 10 s later with nothing new: not rewritten; 30 s later it is.
    const QDateTime firstSighting = fixture.now;
    fixture.now = firstSighting.addSecs(10);
    model->sessionTitlesService().applySidecarRecords(
        box.id, {Sidecar{std::nullopt, "s", "", std::nullopt, QString("ann")}});
    EXPECT_EQ(model->favorites().starredSessions().get()[0].lastSeenConnected, firstSighting);
    // The pass at 10 s left the stored time alone, so this one comes 30 s after it and not 20 s.
    // Skipping close sightings avoids rewriting the favourites on each pass.
    fixture.now = firstSighting.addSecs(30);
    model->sessionTitlesService().applySidecarRecords(
        box.id, {Sidecar{std::nullopt, "s", "", std::nullopt, QString("ann")}});
    EXPECT_EQ(model->favorites().starredSessions().get()[0].lastSeenConnected, fixture.now);
}

TEST_F(AppModelSidecars, AKnownOwnerStaysForTheSameConversationAndGoesWithADifferentOne) {
    // The owner is known only from the filed item; no earlier pass has told the titles service
    // about it.
    WorkspaceItem filed = item(box.id, "s");
    filed.claudeConversationId = QStringLiteral("conv-1");
    filed.providerSessionRef = ProviderSessionRef::claude("conv-1", QString("ann"));
    model->workspaceListService().replaceWorkspaces({workspace("A", {filed})});

    // The id differs from the filed one in case and by a trailing blank, yet counts as the same
    // conversation. The record names no owner, so ann is kept, in the item and in the service's
    // own map as well.
    model->sessionTitlesService().applySidecarRecords(
        box.id, {Sidecar{std::nullopt, "s", "", QString("CONV-1 "), {}}});
    EXPECT_EQ(itemAt(0).providerSessionRef->ownerUser, "ann");
    EXPECT_EQ(model->sessionTitles()
                  .providerSessionRefsByTmux()
                  .get()
                  .value({box.id, "s", std::nullopt})
                  .ownerUser,
              "ann");

    // A really different id starts afresh. Keeping ann would credit the new conversation to the
    // owner of the old one.
    model->sessionTitlesService().applySidecarRecords(
        box.id, {Sidecar{std::nullopt, "s", "", QString("conv-2"), {}}});
    EXPECT_EQ(itemAt(0).claudeConversationId, "conv-2");
    EXPECT_EQ(itemAt(0).providerSessionRef, ProviderSessionRef::claude("conv-2", std::nullopt));
}

TEST_F(AppModelSidecars, AgentIdsRewriteTheOtherAgentsMapsOfTheirServerOnly) {
    const QUuid elsewhere = QUuid::createUuid();
    const LiveTitleKey claudeKey{box.id, "c", std::nullopt};
    const LiveTitleKey otherServerKey{elsewhere, "x", std::nullopt};
    // This Claude entry on the same server and the codex entry on another server are the controls:
    // both must survive when the agent ids of box are rewritten.
    model->sessionTitlesService().applySidecarRecords(
        box.id, {Sidecar{std::nullopt, "c", "", QString("conv"), std::nullopt}});
    model->sessionTitlesService().ingestAgentSessionIds(
        {AgentId{"codex", std::nullopt, "x", "x", "/h/.codex/x.jsonl", {}, {}}}, elsewhere);
    // Three kinds of agent in one list. The codex id gives a path and a provider reference with
    // its owner, the antigravity id gives a path and an owner but no reference, and the grok id
    // must not end up among the codex paths.
    model->sessionTitlesService().ingestAgentSessionIds(
        {AgentId{"codex", std::nullopt, "k", "cx-1", "/h/.codex/k.jsonl", QString("bob"), {}},
         AgentId{"antigravity", QString("kc"), "g", "ag-1", "/h/ag.json", QString("eve"), {}},
         AgentId{"grok", std::nullopt, "z", "z-1", "/h/z", std::nullopt, {}}},
        box.id);
    const LiveTitleKey codexKey{box.id, "k", std::nullopt};
    const LiveTitleKey agKey{box.id, "g", QString("kc")};
    EXPECT_EQ(model->sessionTitles().codexSessionPathsByTmux().get().value(codexKey),
              "/h/.codex/k.jsonl");
    // Antigravity paths are held in the gemini map, and the key includes the socket kc.
    EXPECT_EQ(model->sessionTitles().geminiSessionPathsByTmux().get().value(agKey), "/h/ag.json");
    EXPECT_EQ(model->sessionTitles().agentSessionOwnersByTmux().get().value(agKey), "eve");
    EXPECT_EQ(model->sessionTitles().providerSessionRefsByTmux().get().value(codexKey),
              (ProviderSessionRef{AgentKind::codex, "cx-1", QString("bob"), {}}));
    EXPECT_FALSE(model->sessionTitles().providerSessionRefsByTmux().get().contains(agKey));
    EXPECT_FALSE(model->sessionTitles().codexSessionPathsByTmux().get().contains(
        {box.id, "z", std::nullopt}));

    // An empty list is an answer too: this server has no agent sessions now, so its earlier
    // entries go.
    model->sessionTitlesService().ingestAgentSessionIds({}, box.id);
    EXPECT_EQ(model->sessionTitles().codexSessionPathsByTmux().get().keys(),
              QList<LiveTitleKey>{otherServerKey});
    EXPECT_TRUE(model->sessionTitles().geminiSessionPathsByTmux().get().isEmpty());
    EXPECT_TRUE(model->sessionTitles().agentSessionOwnersByTmux().get().isEmpty());
    // Of the references for c, k and x, only the codex one of box (k) is removed. c came from a
    // sidecar record and x belongs to the other server, which leaves 2.
    EXPECT_EQ(model->sessionTitles().providerSessionRefsByTmux().get().keys().size(), 2);
    EXPECT_TRUE(model->sessionTitles().providerSessionRefsByTmux().get().contains(claudeKey));
    EXPECT_TRUE(model->sessionTitles().providerSessionRefsByTmux().get().contains(otherServerKey));
}

TEST_F(AppModelSidecars, AFailedSidecarReadChangesNothingAtAll) {
    ScriptedServer scripted;
    const LiveTitleKey key{box.id, "k", std::nullopt};
    // Something has to be in the map beforehand, or the test could not tell an untouched map from
    // a cleared one.
    model->sessionTitlesService().ingestAgentSessionIds(
        {AgentId{"codex", std::nullopt, "k", {}, "/old", {}, {}}}, box.id);
    // Only the titles command fails. The others succeed with empty text, so the agent ids come
    // back as a valid, empty answer.
    scripted.reply = [](const QString& command) {
        return command == TmuxCommands::discoverSidecarTitles
                   ? ScriptedReply::error(SSHError::remoteCommandFailed(1, "boom"))
                   : ScriptedReply::text({});
    };
    const TmuxService service(std::make_shared<ScriptedServer::Connection>(scripted));
    runTask(model->sessionTitlesService().applySidecarTitles(box.id, service, {}));
    // The ids are read beside the titles; their (empty) answer would clear the map.
    EXPECT_EQ(scripted.sent(TmuxCommands::discoverAgentSessionIds), 1);
    EXPECT_EQ(model->sessionTitles().codexSessionPathsByTmux().get().value(key), "/old");
    // A failed read must not mark the server as swept, since nothing was learnt about it.
    EXPECT_FALSE(model->sessionDiscoveryService().sweptServerIds().contains(box.id));

    // The service keeps its connection and only the script changes. With both reads succeeding,
    // the same empty answer is now believed: the server counts as swept and the old path goes.
    scripted.reply = [](const QString&) { return ScriptedReply::text({}); };
    runTask(model->sessionTitlesService().applySidecarTitles(box.id, service, {}));
    EXPECT_TRUE(model->sessionDiscoveryService().sweptServerIds().contains(box.id));
    EXPECT_TRUE(model->sessionTitles().codexSessionPathsByTmux().get().isEmpty());
}

} // namespace app_model_sidecars_test
