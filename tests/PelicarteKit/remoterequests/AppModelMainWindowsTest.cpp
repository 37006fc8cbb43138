/*
 * Builds a model with the test fixture and checks two parts of it through its public services. One
 * test publishes two session requests and then claims tokens by number; the other stores three
 * workspaces and looks up those holding a given session. Nothing is shared between the tests,
 * since each makes its own fixture and model.
 */
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/remoterequests/RemoteControlRequests.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/model/AppModelFixture.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// Each remote-control request carries the next token, and only a token above every claimed one
// can be claimed, once.
TEST(AppModelMainWindowsTest, RemoteControlTokensAreClaimedOnceInOrder) {
    testing::AppModelFixture fixture;
    AppModel& model = fixture.make();
    const QUuid server = QUuid::createUuid();
    model.remoteControl().requestRemoteControlSelect(server, "a", std::nullopt, std::nullopt);
    model.remoteControl().requestRemoteControlSelect(server, "b", QStringLiteral("sock"),
                                                     QStringLiteral("B"));
    const auto intent = model.remoteControl().remoteControlSelectIntent().get();
    ASSERT_TRUE(intent);
    // The second request has replaced the first in the single published intent. Its token is 2,
    // because a new model gives its first request token 1.
    EXPECT_EQ(*intent, (RemoteControlSelectIntent{server, "b", "sock", "B", 2}));

    // Claiming 2 also uses up 1, which is refused afterwards although nobody claimed it. Token 3
    // passes with only two requests made, as a claim is compared with the highest one so far, not
    // with the published intent.
    EXPECT_TRUE(model.remoteControl().claimRemoteControlOpen(2));
    EXPECT_FALSE(model.remoteControl().claimRemoteControlOpen(2));
    EXPECT_FALSE(model.remoteControl().claimRemoteControlOpen(1));
    EXPECT_TRUE(model.remoteControl().claimRemoteControlOpen(3));
}

// Socket names compare in their canonical form: the default socket spelled out is the absent one.
TEST(AppModelMainWindowsTest, WorkspacesContainingSessionInTheirOrder) {
    testing::AppModelFixture fixture;
    AppModel& model = fixture.make();
    const QUuid server = QUuid::createUuid();
    const auto item = [&](const QString& name, std::optional<QString> socket) {
        WorkspaceItem made;
        made.id = QUuid::createUuid();
        made.serverId = server;
        made.tmuxSessionName = name;
        made.socketName = std::move(socket);
        return made;
    };
    Workspace first;
    first.id = QUuid::createUuid();
    first.items = {item("work-1", QStringLiteral("default"))};
    Workspace second;
    second.id = QUuid::createUuid();
    second.items = {item("work-2", std::nullopt), item("work-1", std::nullopt)};
    Workspace other;
    other.id = QUuid::createUuid();
    other.items = {item("work-1", QStringLiteral("sock"))};
    // The workspace that must not match stands between the two that must, so the result shows both
    // the filtering and the kept list order.
    model.workspaceListService().replaceWorkspaces({first, other, second});

    const auto ids = [](const QList<Workspace>& workspaces) {
        QList<QUuid> result;
        for (const Workspace& workspace : workspaces)
            result.append(workspace.id);
        return result;
    };
    // The second workspace matches through its second item, so the session may stand anywhere in a
    // workspace.
    EXPECT_EQ(
        ids(model.workspaceList().workspacesContainingSession("work-1", server, std::nullopt)),
        (QList<QUuid>{first.id, second.id}));
    EXPECT_EQ(ids(model.workspaceList().workspacesContainingSession("work-1", server,
                                                                    QStringLiteral("sock"))),
              QList<QUuid>{other.id});
    // The same session name under an unknown server id finds nothing.
    EXPECT_TRUE(model.workspaceList()
                    .workspacesContainingSession("work-1", QUuid::createUuid(), std::nullopt)
                    .isEmpty());
}

} // namespace
} // namespace pelicarte
