/*
 * Checks what the model records when a session is viewed, repainted or opened in a window, and how
 * that touches the workspace list. Marking a session sets the currently viewed server, name and
 * socket, and also activates the workspace that holds the session or files it into the active one.
 * Repaint intents are stored until consumed, while open requests are published as values next to a
 * per-window epoch that counts expansions. Requests go in through the service interfaces and
 * results are read back from the observable state of the same model.
 */
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionEntries.h"

#include "PelicarteKit/viewing/SessionViewing.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/model/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_viewing_test {

class AppModelViewing : public ::testing::Test {
protected:
    // active is an index into lists, not an id, and must be in range; nullopt leaves no workspace
    // active.
    AppModel& make(QList<Workspace> lists, std::optional<qsizetype> active) {
        AppModel& model = fixture.make();
        // The workspaces go in before the active id is set, because that id names one of them.
        model.workspaceListService().replaceWorkspaces(lists);
        model.workspaceListService().setActiveWorkspace(active ? std::optional(lists.at(*active).id)
                                                               : std::nullopt);
        return model;
    }
    // Counts over all workspaces, so an item filed into the wrong one shows up as well.
    static qsizetype itemCount(const AppModel& model) {
        qsizetype count = 0;
        for (const Workspace& w : model.workspaceList().workspaces().get())
            count += w.items.size();
        return count;
    }

    AppModelFixture fixture;
    const QUuid server = QUuid::createUuid();
};

TEST_F(AppModelViewing, MarkingBringsTheFirstWorkspaceHoldingTheSessionForward) {
    // Both B and C match the viewed session, and A holds another session on the same server. C
    // starts out active and its item has no socket, just like the pane, yet B must win because it
    // comes first in the list. That also needs a missing socket and "default" to match each other.
    const QList<Workspace> lists{
        workspace(QStringLiteral("A"), {item(server, QStringLiteral("x"))}),
        workspace(QStringLiteral("B"),
                  {item(server, QStringLiteral("api"), QStringLiteral("default"))}),
        workspace(QStringLiteral("C"), {item(server, QStringLiteral("api"))})};
    AppModel& model = make(lists, 2);
    // The pane reports no socket; the item was filed under "default".
    model.sessionViewingService().markCurrentlyViewing(server, QStringLiteral("api"), std::nullopt);
    EXPECT_EQ(model.workspaceList().activeWorkspaceId().get(), lists.at(1).id);
    EXPECT_EQ(model.sessionWindows().currentlyViewingServerId().get(), server);
    EXPECT_EQ(model.sessionWindows().currentlyViewingSessionName().get(), QStringLiteral("api"));
    // The mark keeps the socket as the pane gave it; the "default" of the matching item is not
    // copied over.
    EXPECT_EQ(model.sessionWindows().currentlyViewingSocketName().get(), std::nullopt);
    // Still the three items from the setup: a session that is found is not filed again.
    EXPECT_EQ(itemCount(model), 3);

    model.sessionViewingService().clearCurrentlyViewing();
    EXPECT_EQ(model.sessionWindows().currentlyViewingServerId().get(), std::nullopt);
    EXPECT_EQ(model.sessionWindows().currentlyViewingSessionName().get(), std::nullopt);
    // Clearing the marks does not bring back C, the workspace that was active before.
    EXPECT_EQ(model.workspaceList().activeWorkspaceId().get(), lists.at(1).id);
}

TEST_F(AppModelViewing, AnUnfiledSessionIsFiledIntoTheActiveWorkspaceOnce) {
    const QList<Workspace> lists{workspace(QStringLiteral("A"), {}),
                                 workspace(QStringLiteral("B"), {})};
    AppModel& model = make(lists, 1);
    model.sessionViewingService().markCurrentlyViewing(server, QStringLiteral("new"),
                                                QStringLiteral("kc"));
    // The second mark finds the item that the first one filed, so B keeps one item instead of
    // gaining a duplicate.
    model.sessionViewingService().markCurrentlyViewing(server, QStringLiteral("new"),
                                                QStringLiteral("kc"));
    const Workspace& b = model.workspaceList().workspaces().get().at(1);
    ASSERT_EQ(b.items.size(), 1);
    EXPECT_EQ(b.items.at(0).tmuxSessionName, QStringLiteral("new"));
    EXPECT_EQ(b.items.at(0).socketName, QStringLiteral("kc"));
    EXPECT_EQ(itemCount(model), 1);
    EXPECT_EQ(model.workspaceList().activeWorkspaceId().get(), lists.at(1).id);
}

TEST_F(AppModelViewing, WithoutAnActiveWorkspaceOnlyTheMarksChange) {
    AppModel& model = make({workspace(QStringLiteral("A"), {})}, std::nullopt);
    model.sessionViewingService().markCurrentlyViewing(server, QStringLiteral("new"), std::nullopt);
    // With no active workspace there is nowhere to file the session, and A is not picked as a
    // fallback even though it is the only one.
    EXPECT_EQ(itemCount(model), 0);
    EXPECT_EQ(model.workspaceList().activeWorkspaceId().get(), std::nullopt);
    EXPECT_EQ(model.sessionWindows().currentlyViewingSessionName().get(), QStringLiteral("new"));
}

TEST_F(AppModelViewing, CleanRepaintIntentsAreUsedOnceAndKeyedBySocketAsGiven) {
    AppModel& model = fixture.make();
    const QString name = QStringLiteral("api");
    model.sessionViewingService().requestCleanRepaint(server, name, std::nullopt);
    // Repeated requests do not add up: the two leave one intent, which the first matching consume
    // takes.
    model.sessionViewingService().requestCleanRepaint(server, name, std::nullopt);
    // Unlike the workspace lookup, a missing socket and "default" are different keys here. The
    // failed attempt must also leave the intent in place for the matching consume that follows.
    EXPECT_FALSE(
        model.sessionViewingService().consumeCleanRepaintIntent(server, name, QStringLiteral("default")));
    EXPECT_TRUE(model.sessionViewingService().consumeCleanRepaintIntent(server, name, std::nullopt));
    EXPECT_FALSE(model.sessionViewingService().consumeCleanRepaintIntent(server, name, std::nullopt));

    model.sessionViewingService().requestCleanRepaint(server, name, QStringLiteral("default"));
    EXPECT_FALSE(model.sessionViewingService().consumeCleanRepaintIntent(server, name, std::nullopt));
    EXPECT_TRUE(
        model.sessionViewingService().consumeCleanRepaintIntent(server, name, QStringLiteral("default")));
}

TEST_F(AppModelViewing, EveryOpenRequestIsNewAndRaisesTheWindowsEpoch) {
    AppModel& model = fixture.make();
    const SessionWindowKey key{server, QStringLiteral("api"), std::nullopt, QStringLiteral("A")};
    // The expected window id is the server's id in upper case without braces, two bars with
    // nothing between them as the key has no socket, then the session name.
    const QString id = server.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("||api");
    model.sessionWindowsAsking().requestOpenSessionWindow(key);
    const std::optional<SessionWindowOpenRequest> first =
        model.sessionWindows().sessionWindowOpenRequest().get();
    model.sessionWindowsAsking().requestOpenSessionWindow(key);
    const std::optional<SessionWindowOpenRequest> second =
        model.sessionWindows().sessionWindowOpenRequest().get();
    // Stops the test here if either request is missing, since both are dereferenced below.
    ASSERT_TRUE(first && second);
    // The same key asked twice still gives two distinct requests, so an observer can tell the
    // second from the first.
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(second->key, key);
    // Each of the two open requests raised the epoch by one; the expand request below takes it to
    // 3.
    EXPECT_EQ(model.sessionWindows().sessionWindowExpandSignal().get().epoch(id), 2u);

    // The title takes no part in the window's id; expanding alone publishes no request.
    SessionWindowKey retitled = key;
    retitled.title = QStringLiteral("B");
    model.sessionWindowsAsking().requestExpandSessionWindow(retitled);
    EXPECT_EQ(model.sessionWindows().sessionWindowExpandSignal().get().epoch(id), 3u);
    EXPECT_EQ(model.sessionWindows().sessionWindowOpenRequest().get(), second);

    model.sessionWindowsService().clearSessionWindowOpenRequest();
    // Clearing again with nothing pending is harmless, and neither call lowers the epoch.
    model.sessionWindowsService().clearSessionWindowOpenRequest();
    EXPECT_EQ(model.sessionWindows().sessionWindowOpenRequest().get(), std::nullopt);
    EXPECT_EQ(model.sessionWindows().sessionWindowExpandSignal().get().epoch(id), 3u);
}

} // namespace app_model_viewing_test
