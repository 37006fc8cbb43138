/*
 * Checks what the model answers about one session found by server, name and optional socket: its
 * conversation and provider reference, its cached pane tail, its scrollback snapshot. The tests
 * write through the services and read back through sessionLabels() or statusSampling(), each on a
 * model of its own, so no state passes between them. A last table covers the cleaning of assistant
 * titles, which needs no model.
 */
#include "../model/PublicationRecorder.h"
#include "../model/SessionEntries.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/model/ListedSessions.h"
#include "support/model/ToldConversations.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_session_lookup_test {

const QUuid server = QUuid::fromString(QStringLiteral("12345678-9ABC-DEF0-1234-56789ABCDEF0"));

// The conversation id and the provider reference are set independently, so an item can hold an id
// with no reference, or with a blank one, which is what the fallback to a claude reference is
// tested on.
WorkspaceItem item(const QString& session, std::optional<QString> socket,
                   std::optional<QString> conversation,
                   std::optional<ProviderSessionRef> provider = std::nullopt) {
    // Qualified because the plain name would find this function first, not the helper in
    // pelicarte::testing.
    WorkspaceItem result = pelicarte::testing::item(server, session, std::move(socket));
    result.claudeConversationId = std::move(conversation);
    result.providerSessionRef = std::move(provider);
    return result;
}

// A fresh id each time keeps two workspaces apart when both are filed in one call, since they
// share the name "W".
Workspace workspaceOf(QList<WorkspaceItem> items) {
    Workspace w;
    w.id = QUuid::createUuid();
    w.name = QStringLiteral("W");
    w.items = std::move(items);
    return w;
}

// The owner and the last field are the same in each reference built here, so two of them differ
// only in kind and id.
ProviderSessionRef ref(AgentKind kind, const QString& id) {
    return {kind, id, QStringLiteral("owner"), std::nullopt};
}

// The default tail counts as text; passing "" makes the blank pane that the snapshots must leave
// out.
PaneTail row(const QString& session, const QString& tail = QStringLiteral("$ ")) {
    PaneTail pane;
    pane.sessionName = session;
    pane.tail = tail;
    return pane;
}

// Live knowledge is told to SessionTitles first and workspace items are filed after it, so each
// lookup shows which of the two wins and when it falls back to the other.
TEST(SessionLookup, BestKnownConversationAndProviderReferences) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    const std::optional<QString> none;
    // An empty live id must not hide the item's: the lookup below still reaches "from-item".
    model.sessionTitlesService().noteSessionConversation({server, "live-empty", none}, "");
    model.sessionTitlesService().noteSessionConversation(
        {server, "live", QStringLiteral("default")}, "live-id");
    tellConversation(model.sessionTitlesService(), {server, "p", none},
                     ref(AgentKind::codex, "codex-id"));
    // The agents' id records never name a blank conversation; a sidecar pass keeps one.
    tellConversation(model.sessionTitlesService(), {server, "skip", QStringLiteral("kc")},
                     ref(AgentKind::claude, "  "));
    tellConversation(model.sessionTitlesService(), {server, "skip", none},
                     ref(AgentKind::claude, "\t"));
    // "walk" is filed three times. The first item has nothing to offer, the second has the id
    // "second" beside a blank qwen reference, and "third" must not be reached, so both lookups end
    // at "second".
    model.workspaceListService().replaceWorkspaces(
        {workspaceOf({item("live-empty", QStringLiteral("default"), "from-item"),
                      item("named", QStringLiteral("kc"), "kc-id"), item("walk", none, none),
                      item("skip", QStringLiteral("kc"), "skip-id")}),
         workspaceOf({item("walk", QStringLiteral(""), "second", ref(AgentKind::qwen, "")),
                      item("walk", none, "third")})});

    // The item was filed under the socket "default" and is found with no socket, so the two match
    // for items. A named socket such as "kc" stays distinct: "named" is not found without it.
    EXPECT_EQ(model.sessionLabels().bestKnownConversationId(server, "live-empty", none),
              "from-item");
    EXPECT_EQ(
        model.sessionLabels().bestKnownConversationId(server, "live", QStringLiteral("default")),
        "live-id");
    EXPECT_EQ(model.sessionLabels().bestKnownConversationId(server, "live", none),
              std::nullopt); // exact only
    EXPECT_EQ(model.sessionLabels().bestKnownConversationId(server, "named", none), std::nullopt);
    EXPECT_EQ(model.sessionLabels().bestKnownConversationId(server, "named", QStringLiteral("kc")),
              "kc-id");
    // The matching item carries an empty socket name, which here matches "default" as well.
    EXPECT_EQ(
        model.sessionLabels().bestKnownConversationId(server, "walk", QStringLiteral("default")),
        "second");

    // Told without a socket and asked for with "default", the reference is still found, whereas
    // the live conversation id above needs the exact socket.
    EXPECT_EQ(
        model.sessionLabels().bestKnownProviderSessionRef(server, "p", QStringLiteral("default")),
        ref(AgentKind::codex, "codex-id"));
    // Unusable live references are passed over; the item's id becomes a claude reference.
    EXPECT_EQ(
        model.sessionLabels().bestKnownProviderSessionRef(server, "skip", QStringLiteral("kc")),
        ProviderSessionRef::claude("skip-id", std::nullopt));
    // An earlier item with nothing usable does not stop the walk.
    EXPECT_EQ(model.sessionLabels().bestKnownProviderSessionRef(server, "walk", none),
              ProviderSessionRef::claude("second", std::nullopt));
    EXPECT_EQ(model.sessionLabels().bestKnownProviderSessionRef(server, "unknown", none),
              std::nullopt);
    EXPECT_EQ(model.sessionLabels().bestKnownConversationId(server, "unknown", none), std::nullopt);
}

// The limit is exclusive: a tail 9.9 seconds old is still returned, one exactly 10 seconds old is
// not. The test moves the model's clock by assigning fixture.now, so nothing waits.
TEST(SessionLookup, PaneTailCacheLivesUnderTenSeconds) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    const QDateTime sampledAt = fixture.now;
    model.statusSamplingService().applyPaneTails({row("work", "hello")}, server);
    const SessionStateKey key{server, "work", std::nullopt};
    fixture.now = sampledAt.addMSecs(9'900);
    // Stops the test on an empty result, before the next line dereferences it.
    ASSERT_TRUE(model.statusSampling().cachedPaneTailSample(key).has_value());
    EXPECT_EQ(model.statusSampling().cachedPaneTailSample(key)->tail, "hello");
    fixture.now = sampledAt.addSecs(10);
    EXPECT_EQ(model.statusSampling().cachedPaneTailSample(key), std::nullopt);
    EXPECT_EQ(model.statusSampling().cachedPaneTailSample({server, "other", std::nullopt}),
              std::nullopt);
}

// Three sessions drop out for three reasons: "current" is the one passed in, "blank" has an empty
// tail, and "theirs" belongs to "someone" while the server's username is "me".
TEST(SessionLookup, ScrollbackSnapshotsOfVisibleSessionsWithText) {
    AppModelFixture fixture;
    Server configured = namedServer("Box");
    configured.id = server;
    configured.username = "me";
    AppModel& model = fixture.make();
    saveServers(model.savedServersService(), {configured});
    // Listed but not among the saved servers, so its snapshot is named "Unknown server". No owners
    // are noted for it either, and "far" is kept all the same.
    const QUuid unknownServer = QUuid::createUuid();
    const auto session = [](const QString& name) {
        TmuxSession s;
        s.name = name;
        return s;
    };
    pelicarte::testing::listSessions(
        model.sessionDirectoryService(),
        {{server, {session("mine"), session("current"), session("blank"), session("theirs")}},
         {unknownServer, {session("far")}}});
    model.sessionDirectoryService().noteSessionOwners(
        server, {{"mine", {"me"}}, {"current", {"me"}}, {"theirs", {"someone"}}});
    model.statusSamplingService().applyPaneTails(
        {row("mine"), row("current"), row("blank", ""), row("theirs")}, server);
    model.statusSamplingService().applyPaneTails({row("far")}, unknownServer);

    const auto snapshots = model.sessionLabels().sessionScrollbackSnapshots(
        SessionStateKey{server, "current", std::nullopt});
    QStringList seen;
    for (const auto& snapshot : snapshots)
        seen.append(snapshot.sessionName + "@" + snapshot.serverName);
    // Sorting leaves the order of the snapshots out of the comparison.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"far@Unknown server", "mine@Box"}));
    QStringList all;
    // With no session to leave out, "current" comes back, while "blank" and "theirs" stay hidden.
    for (const auto& snapshot : model.sessionLabels().sessionScrollbackSnapshots(std::nullopt))
        all.append(snapshot.sessionName);
    all.sort();
    EXPECT_EQ(all, (QStringList{"current", "far", "mine"}));
}

TEST(SessionLookup, CleaningAssistantTitles) {
    // Marks and spaces go from the front until other text starts, and spaces from the end: "  ✳ *
    // Fix * tests  " loses both leading marks but keeps the star between the words. A title of
    // marks alone becomes empty; a QString compares equal here whether null or empty.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("✳ Fix tests"), QStringLiteral("Fix tests")},
        {QStringLiteral("  ✳ * Fix * tests  "), QStringLiteral("Fix * tests")},
        {QStringLiteral("✳ * ✳ "), QString()},
        {QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const auto& [title, cleaned] : cases)
        EXPECT_EQ(SessionTitles::cleanAssistantTitle(title), cleaned) << title.toStdString();
}

} // namespace app_model_session_lookup_test
