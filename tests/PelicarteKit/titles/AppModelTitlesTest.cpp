/*
 * Checks how session titles are gathered, remembered and handed out again. They come in one by
 * one, from session listings or from sidecar records, are kept in memory with the time they were
 * last seen, and are saved through the title store. Usable ones also fill the empty cached titles
 * of workspace items. The last two tests go the other way and look up a title or a conversation id
 * in the workspace items. Time stands still unless a test moves fixture.now, so the seen times can
 * be compared exactly.
 */
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"

#include "PelicarteCore/persistence/SessionTitleStore.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/model/ListedSessions.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_titles_test {

class AppModelTitles : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be set before make(), which builds the model from the dependencies. The tests
        // read the store through their own pointer to see what was really saved.
        fixture.dependencies.sessionTitleStore = store;
        model = &fixture.make();
        saveServers(model->savedServersService(), {box, other});
    }

    AppModelFixture fixture;
    std::shared_ptr<InMemorySessionTitleStore> store =
        std::make_shared<InMemorySessionTitleStore>();
    AppModel* model = nullptr;
    const Server box = namedServer(QStringLiteral("Box"));
    // A second server, there to show that a change for box leaves the entries of others alone.
    const Server other = namedServer(QStringLiteral("Other"));
};

TEST_F(AppModelTitles, RememberedTitlesShareOneRecordPerDefaultSocketSpelling) {
    const LiveTitleKey absent{box.id, "s", std::nullopt};
    // A title of blanks and a line break is refused: the call returns false and not even a seen
    // time is kept.
    EXPECT_FALSE(model->sessionTitlesService().noteRestoredSessionTitle(absent, "  \n "));
    EXPECT_TRUE(model->sessionTitlesService().restoredSessionTitleSeenAt().isEmpty());

    // The title is stored without its outer blanks, and under the key with no socket although the
    // call spells it "default".
    EXPECT_TRUE(model->sessionTitlesService().noteRestoredSessionTitle(
        {box.id, "s", QString("default")}, " Fix tests "));
    const QDateTime first = fixture.now;
    // A minute later the same title arrives under the two other spellings. The return value tells
    // whether the title changed, so it is false, but the seen time still moves on.
    fixture.now = fixture.now.addSecs(60);
    EXPECT_FALSE(model->sessionTitlesService().noteRestoredSessionTitle({box.id, "s", QString("")},
                                                                        "Fix tests"));
    EXPECT_FALSE(model->sessionTitlesService().noteRestoredSessionTitle(absent, "Fix tests"));
    // A named socket is a different tmux server, so the same session name there gets a record of
    // its own.
    EXPECT_TRUE(model->sessionTitlesService().noteRestoredSessionTitle({box.id, "s", QString("kc")},
                                                                       "Fix tests"));

    EXPECT_EQ(model->sessionTitles().restoredSessionTitles().get(),
              (QHash<LiveTitleKey, QString>{{absent, "Fix tests"},
                                            {{box.id, "s", QString("kc")}, "Fix tests"}}));
    // The repeat has to refresh the time even though it returned false, because the cap drops
    // titles by when they were last seen.
    EXPECT_NE(model->sessionTitlesService().restoredSessionTitleSeenAt().value(absent), first);
    EXPECT_EQ(model->sessionTitlesService().restoredSessionTitleSeenAt().value(absent),
              fixture.now);
}

// At most 2000 titles are saved: the oldest seen ones go, from the file and from memory.
TEST_F(AppModelTitles, TheTitleCapKeepsTheNewest2000) {
    const QDateTime base = fixture.now;
    // Title i is seen at base + i + 1 seconds, so the first is at base + 1 s and the last at base
    // + 2000 s. That leaves base itself free for an older one. The loop uses the constant while
    // the checks use 2000, which pins the constant's value.
    for (int i = 0; i < SessionTitles::restoredSessionTitlesCap; ++i) {
        fixture.now = base.addSecs(i + 1);
        model->sessionTitlesService().noteRestoredSessionTitle(
            {box.id, QString::number(i), std::nullopt}, "title");
    }
    model->sessionTitlesService().persistSessionTitles();
    EXPECT_EQ(store->loadAll().size(), 2000);

    // The clock goes back, so the title added last, the 2001st, is the oldest by seen time. A cap
    // that went by order of arrival would drop title 0 instead.
    fixture.now = base;
    model->sessionTitlesService().noteRestoredSessionTitle({box.id, "oldest", std::nullopt},
                                                           "title");
    // Noting a title does not enforce the cap here; saving does, and it has to trim both maps in
    // memory along with the saved list.
    model->sessionTitlesService().persistSessionTitles();
    const QList<PersistedSessionTitle> saved = store->loadAll();
    EXPECT_EQ(saved.size(), 2000);
    EXPECT_TRUE(std::none_of(saved.cbegin(), saved.cend(), [](const PersistedSessionTitle& t) {
        return t.tmuxSessionName == "oldest";
    }));
    const LiveTitleKey oldest{box.id, "oldest", std::nullopt};
    EXPECT_FALSE(model->sessionTitles().restoredSessionTitles().get().contains(oldest));
    EXPECT_FALSE(model->sessionTitlesService().restoredSessionTitleSeenAt().contains(oldest));
    EXPECT_EQ(model->sessionTitles().restoredSessionTitles().get().size(), 2000);
}

TEST_F(AppModelTitles, ListedTitlesFillEmptyCachedTitlesOnly) {
    // The five items cover one case each: an empty cached title, one already set, and three with
    // none whose listed titles turn out to be noise.
    model->workspaceListService().replaceWorkspaces(
        {workspace("A", {item(box.id, "empty", QString("default"), QString("")),
                         item(box.id, "kept", std::nullopt, QString("Mine")), item(box.id, "named"),
                         item(box.id, "spinner"), item(box.id, "host")})});
    pelicarte::testing::listSessions(model->sessionDirectoryService(),
                                     {{box.id,
                                       {listed("empty", std::nullopt, QString("⠋ Refactor parser")),
                                        listed("kept", std::nullopt, QString("Other title")),
                                        listed("named", std::nullopt, QString("named")),
                                        listed("spinner", std::nullopt, QString("⠋⠙ ")),
                                        listed("host", std::nullopt, QString("box.example"))}}});

    model->sessionTitlesService().backfillCachedTitles(box.id);
    const QList<WorkspaceItem>& items = model->workspaceList().workspaces().get()[0].items;
    // The spinner sign in front is stripped before the title is used. The listing names no socket
    // and the item says "default", but they still match.
    EXPECT_EQ(items[0].cachedTitle, "Refactor parser");
    EXPECT_EQ(items[1].cachedTitle, "Mine");
    // A title equal to the session's own name says nothing new, one made only of spinner signs is
    // empty once they are stripped, and the last is just the host's name. All three stay unset.
    EXPECT_EQ(items[2].cachedTitle, std::nullopt);
    EXPECT_EQ(items[3].cachedTitle, std::nullopt);
    EXPECT_EQ(items[4].cachedTitle, std::nullopt);
    // Only empty and kept have a usable title, so 2 are remembered. An item that keeps its own
    // cached title does not stop its session from being remembered.
    EXPECT_EQ(model->sessionTitles().restoredSessionTitles().get().size(), 2);
    EXPECT_EQ(store->loadAll().size(), 2);
    // The filled-in titles must reach the saved workspaces too, not just the model.
    EXPECT_EQ(fixture.workspaces->loadAll(), model->workspaceList().workspaces().get());
}

// Once the server's own name is known, titles that are only that name are noise, for this server.
TEST_F(AppModelTitles, ALearntHostNameScrubsItsNoiseFromThatServerOnly) {
    // A blank answer is no host name, and storing it would leave an empty entry for the server.
    model->sessionDiscoveryService().rememberRemoteHostname(box.id, " \n");
    EXPECT_TRUE(model->sessionDirectory().remoteHostnamesByServerId().get().isEmpty());

    const QString noise = QStringLiteral("ip-10-0-0-7");
    // Both servers have a session a with the same title, so only the server tells the two apart.
    model->workspaceListService().replaceWorkspaces(
        {workspace("A", {item(box.id, "a", std::nullopt, noise),
                         item(box.id, "b", std::nullopt, QString("Useful")),
                         item(other.id, "a", std::nullopt, noise)})});
    // Titles the sidecars told before the name was known.
    for (const QUuid& server : {box.id, other.id})
        model->sessionTitlesService().applySidecarRecords(
            server,
            {TmuxListParser::SidecarTitle{std::nullopt, "a", noise, std::nullopt, std::nullopt}});

    // The name arrives with a line break, as command output does, and is trimmed; otherwise it
    // would not equal the titles it has to remove.
    model->sessionDiscoveryService().rememberRemoteHostname(box.id, noise + "\n");
    EXPECT_EQ(model->sessionDirectory().remoteHostnamesByServerId().get().value(box.id), noise);
    const QList<WorkspaceItem>& items = model->workspaceList().workspaces().get()[0].items;
    // The cached title is removed and not replaced by another text, while the useful one next to
    // it stays.
    EXPECT_EQ(items[0].cachedTitle, std::nullopt);
    EXPECT_EQ(items[1].cachedTitle, "Useful");
    EXPECT_EQ(items[2].cachedTitle, noise);
    EXPECT_EQ(model->sessionTitles().liveSessionTitles().get().keys(),
              QList<LiveTitleKey>({{other.id, "a", std::nullopt}}));
    EXPECT_EQ(model->sessionTitles().restoredSessionTitles().get().keys(),
              QList<LiveTitleKey>({{other.id, "a", std::nullopt}}));
    // The title is gone from the store as well, so it cannot come back from there on a later load.
    EXPECT_EQ(store->loadAll().size(), 1);
}

TEST_F(AppModelTitles, FirstCachedTitleLooksOnlyAtEachWorkspacesFirstMatch) {
    // Sockets are compared here as they are spelled. For s with no socket, the first match in A
    // has an empty title, so A gives nothing and "Later in A" is never considered. In B the
    // "default" item does not match, so "From B" is the answer.
    model->workspaceListService().replaceWorkspaces(
        {workspace("A", {item(box.id, "s", std::nullopt, QString("")),
                         item(box.id, "s", std::nullopt, QString("Later in A"))}),
         workspace("B", {item(box.id, "s", QString("default"), QString("Default spelling")),
                         item(box.id, "s", std::nullopt, QString("From B"))})});
    EXPECT_EQ(model->sessionTitles().firstCachedTitle(box.id, "s", std::nullopt), "From B");
    EXPECT_EQ(model->sessionTitles().firstCachedTitle(box.id, "s", QString("default")),
              "Default spelling");
    EXPECT_EQ(model->sessionTitles().firstCachedTitle(box.id, "t", std::nullopt), std::nullopt);

    // A new list of workspaces is read anew.
    model->workspaceListService().replaceWorkspaces(
        {workspace("C", {item(box.id, "t", std::nullopt, QString("Now t"))})});
    // An answer remembered from the old list would still be "From B" here.
    EXPECT_EQ(model->sessionTitles().firstCachedTitle(box.id, "s", std::nullopt), std::nullopt);
    EXPECT_EQ(model->sessionTitles().firstCachedTitle(box.id, "t", std::nullopt), "Now t");
}

// Without a live id, the first workspace item of the session under any spelling of its socket
// that names a conversation gives it, as the workspaces stand now.
TEST_F(AppModelTitles, AConversationIdComesFromTheFirstItemThatNamesOne) {
    // Builds an item of box with the given conversation id. The id can be missing or empty, and an
    // empty one names no conversation.
    const auto conversation = [&](const QString& name, std::optional<QString> socket,
                                  std::optional<QString> id) {
        WorkspaceItem named = item(box.id, name, std::move(socket));
        named.claudeConversationId = std::move(id);
        return named;
    };
    model->workspaceListService().replaceWorkspaces(
        {workspace("A", {conversation("s", std::nullopt, QString("")),
                         conversation("s", QString("kc"), QString("other-socket"))}),
         workspace("B", {conversation("s", QString("default"), QString("from-b")),
                         conversation("s", std::nullopt, QString("later"))})});
    // The key in the last argument is made from the same name and socket as the lookup, so both
    // always mean the same session.
    const auto resolved = [&](const QString& name, const std::optional<QString>& socket) {
        return model->sessionTitles().resolvedClaudeSessionId(box.id, name, socket,
                                                              {box.id, name, socket});
    };
    // The first item in A has an empty id and the second is on socket kc, so the search goes on to
    // B. Its first item, spelled "default", counts as the same socket and comes before "later".
    EXPECT_EQ(resolved("s", std::nullopt), "from-b");
    EXPECT_EQ(resolved("s", QString("")), "from-b");
    // A named socket matches only itself, so this finds the item in A that the lookups above
    // passed over.
    EXPECT_EQ(resolved("s", QString("kc")), "other-socket");
    EXPECT_EQ(resolved("t", std::nullopt), std::nullopt);

    model->workspaceListService().replaceWorkspaces(
        {workspace("A", {conversation("s", QString("default"), QString("moved"))})});
    // The same question gets a new answer once the workspaces are replaced; a result kept from
    // before would still be "from-b".
    EXPECT_EQ(resolved("s", std::nullopt), "moved");
}

} // namespace app_model_titles_test
