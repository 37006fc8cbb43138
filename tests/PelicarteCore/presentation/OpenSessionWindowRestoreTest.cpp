/*
 * Checks which saved session windows are reopened at startup, when that can be decided, and in
 * what order. Saved windows are matched with live sessions by identity first and then by
 * conversation on the same server. Readiness returns nullopt while information is still awaited
 * and a list, possibly empty, once the answer is known. Restored windows are then compared with
 * the saved ones to find renames, and a plan places the window that was frontmost.
 */
#include "PelicarteCore/presentation/OpenSessionWindowRestore.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::OpenSessionWindowRestore;

namespace {

const QUuid serverA = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000a}"));
const QUuid serverB = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000b}"));

// The title is built from the saved name, so a test can tell whether it survives a rename.
OpenSessionWindow window(const QUuid& server, const QString& name,
                         std::optional<QString> conversation = std::nullopt,
                         std::optional<ProviderSessionRef> provider = std::nullopt) {
    return {server, name, std::nullopt, QStringLiteral("title ") + name, conversation, provider};
}

ExistingSessionRef session(const QUuid& server, const QString& name) {
    return {server, name, std::nullopt};
}

QStringList names(const QList<OpenSessionWindow>& windows) {
    QStringList result;
    for (const OpenSessionWindow& w : windows)
        result.append(w.sessionName);
    return result;
}

} // namespace

TEST(OpenSessionWindowRestore, ReopensByIdentityThenByConversationOnTheSameServer) {
    LiveSessions live;
    live.existingSessions = {session(serverA, "kept"),      session(serverA, "renamed"),
                             session(serverA, "twin1"),     session(serverA, "twin2"),
                             session(serverB, "elsewhere"), session(serverA, "codexnew")};
    // Two sessions share "dup" and "far" exists only on server B, so neither gives a usable match
    // for a window on server A.
    live.liveConversationIds = {{session(serverA, "kept"), "other-id"},
                                {session(serverA, "renamed"), "conv-1"},
                                {session(serverA, "twin1"), "dup"},
                                {session(serverA, "twin2"), "dup"},
                                {session(serverB, "elsewhere"), "far"}};
    live.liveProviderSessionRefs = {
        {session(serverA, "codexnew"), {AgentKind::codex, "abc-def", std::nullopt, std::nullopt}}};
    // "kept" matches by identity, although its live conversation differs. "old" finds "renamed"
    // through CONV-1, ignoring case, and "codexold" finds "codexnew" in the same way through its
    // provider session. The second "kept" and "again" lead to sessions already taken, and "gone"
    // matches nothing.
    const QList<OpenSessionWindow> persisted = {
        window(serverA, "kept", "conv-kept"),
        window(serverA, "old", "CONV-1"),
        window(serverA, "twinold", "dup"),
        window(serverA, "farold", "far"),
        window(serverA, "codexold", std::nullopt,
               ProviderSessionRef{AgentKind::codex, "ABC-DEF", std::nullopt, std::nullopt}),
        window(serverA, "kept"),
        window(serverA, "again", "conv-1"),
        window(serverA, "gone"),
    };
    const QList<OpenSessionWindow> reopened = windowsToReopen(persisted, live);
    EXPECT_EQ(names(reopened), (QStringList{"kept", "renamed", "codexnew"}));
    EXPECT_EQ(reopened[0], persisted[0]); // unchanged, ids included
    EXPECT_EQ(reopened[1].title, "title old");
    // The id takes the live spelling, not the saved "CONV-1", while the title above stays as
    // saved.
    EXPECT_EQ(reopened[1].claudeConversationId, "conv-1");
    EXPECT_EQ(reopened[2].providerSessionRef->sessionId, "abc-def");

    EXPECT_TRUE(windowsToReopen(persisted, {}).isEmpty());
}

TEST(OpenSessionWindowRestore, ReadinessWaitsForReportsAndSweepsOfConfiguredServers) {
    ReadinessInputs inputs;
    EXPECT_EQ(restoreReadiness(inputs), std::nullopt); // not loaded, even with nothing saved
    inputs.loaded = true;
    // An empty list means ready with nothing to open, which differs from nullopt, meaning wait.
    EXPECT_EQ(restoreReadiness(inputs), QList<OpenSessionWindow>());

    inputs.persisted = {window(serverA, "renamed-away", "conv"), window(serverA, "plain"),
                        window(serverB, "removed", "x")};
    // Server B is not configured, so its window is dropped and its missing report holds nothing
    // up.
    inputs.configuredServerIds = {serverA};
    EXPECT_EQ(restoreReadiness(inputs), std::nullopt); // A has not reported
    inputs.reportedServerIds = {serverA};
    inputs.live.existingSessions = {session(serverA, "plain"), session(serverA, "new")};
    // The conversation saved with "renamed-away" now runs in "new", a link that is used only after
    // the sweep.
    inputs.live.liveConversationIds = {{session(serverA, "new"), "conv"}};
    EXPECT_EQ(restoreReadiness(inputs), std::nullopt); // a conversation to find: wait for sweep
    inputs.sweptServerIds = {serverA};
    const auto ready = restoreReadiness(inputs);
    // Stop here if there is no list, since the next line dereferences it.
    ASSERT_TRUE(ready.has_value());
    EXPECT_EQ(names(*ready), (QStringList{"new", "plain"}));

    // A window without any conversation never waits for the sweep.
    inputs.persisted = {window(serverA, "gone")};
    inputs.sweptServerIds.clear();
    EXPECT_EQ(restoreReadiness(inputs), QList<OpenSessionWindow>());
}

TEST(OpenSessionWindowRestore, MigrationsAndPlans) {
    const QList<OpenSessionWindow> persisted = {window(serverA, "old", "c1"),
                                                window(serverA, "same", "c2")};
    const QList<OpenSessionWindow> restored = {window(serverA, "new", "C1"),
                                               window(serverA, "same", "c2")};
    // C1 and c1 count as the same conversation, so the changed name gives one migration, new
    // identity first and old second. "same" kept its identity and gives none.
    EXPECT_EQ(renamedViewModeMigrations(restored, persisted),
              (QList<ViewModeMigration>{{restored[0].identity(), persisted[0].identity()}}));

    const QList<OpenSessionWindow> three = {window(serverA, "1"), window(serverA, "2"),
                                            window(serverA, "3")};
    // The marked window moves to the end and the others keep their order: 1, 2, 3 with 2 marked
    // becomes 1, 3, 2.
    EXPECT_EQ(
        names(planRestore(three, FrontmostWindowMarker::session(three[1].identity())).windows),
        (QStringList{"1", "3", "2"}));
    // A marker that matches no window leaves the order alone. The flag is true only for the main
    // marker below.
    EXPECT_EQ(planRestore(three, FrontmostWindowMarker::session("nobody")),
              (RestorePlan{three, false}));
    EXPECT_EQ(planRestore(three, FrontmostWindowMarker::main()), (RestorePlan{three, true}));
    EXPECT_EQ(planRestore(three, std::nullopt), (RestorePlan{three, false}));
}
