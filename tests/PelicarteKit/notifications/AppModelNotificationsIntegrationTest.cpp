/*
 * Runs the real model, notification center and coordinator against a fake notification server on a
 * private bus. A notice leaves through the model's session notifications, crosses the bus and
 * lands in the server's list; a click or reply emitted by the server comes back through the
 * coordinator to the reply target or becomes a window open request in the model. Both ways are
 * asynchronous, so the tests pump the event loop until a condition holds before they read a
 * result.
 */
#include "../desktop/FakeNotificationServer.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/desktop/SessionNotificationCoordinator.h"
#include "PelicarteKit/desktop/SystemNotificationCenter.h"
#include "PelicarteKit/notifications/SessionNotifications.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include "support/model/AppModelFixture.h"
#include "support/model/FollowedActivity.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_notifications_integration_test {

// The model as the coordinator's target, with the replies typed into task notices recorded.
class ReplyRecordingTarget final : public SessionNotificationTarget {
public:
    explicit ReplyRecordingTarget(AppModel& model) : m_model(model) {}
    // A reply ends in this list and is not passed to the model, while open requests do go on to
    // it, so tests read replies here and windows from the model's own state.
    void sendDoSomethingForMeReply(const QString& reply) override { replies.append(reply); }
    void requestOpenSessionWindow(const SessionWindowKey& key) override {
        m_model.requestOpenSessionWindow(key);
    }
    QStringList replies;

private:
    AppModel& m_model;
};

// The model posting through the desktop's notification service to a fake server on a private
// bus, with the coordinator answering for the application.
class AppModelNotificationsIntegration : public ::testing::Test {
protected:
    AppModelNotificationsIntegration() {
        server = std::make_unique<FakeNotificationServer>(
            bus.connect(QStringLiteral("server")),
            QStringList{QStringLiteral("actions"), QStringLiteral("inline-reply")});
        center = std::make_shared<SystemNotificationCenter>(bus.connect(QStringLiteral("app")),
                                                            activity);
        center->configure(&coordinator);
        // The center must be among the dependencies before make() builds the model, and the model
        // must exist before the target can refer to it.
        fixture.dependencies.notifications = center;
        model = &fixture.make();
        target = std::make_unique<ReplyRecordingTarget>(*model);
        Server saved = namedServer(QStringLiteral("Box"));
        // Notices carry this id, so the saved server has to share it for the name Box to be found.
        saved.id = serverId;
        saveServers(model->savedServersService(), {saved});
        coordinator.setModel(model, target.get());
    }
    // Waits for at least this many notices, which makes the indexes below it valid but does not
    // rule out further ones.
    bool posted(qsizetype count) const {
        return pumpUntil([&] { return server->notifications.size() >= count; });
    }
    void ready(const QString& name) {
        model->sessionNotifications().emitSessionActivityNotification(
            SessionActivityNotifier::Event::becameReady, {serverId, name, std::nullopt},
            QStringLiteral("$ make\nAll 42 tests passed\n"));
    }
    void task(DoSomethingForMeWatcher::Event event) {
        model->sessionNotifications().emitDoSomethingForMeUpdate(
            event, {serverId, QStringLiteral("Do Something For Me"), QStringLiteral("kc")},
            QString());
    }
    // Needs a notice to have arrived: last() on an empty list is invalid, so callers wait with
    // posted() first.
    uint lastId() const { return server->notifications.last().id; }

    // Members are destroyed in reverse order: the fixture with its model goes before the target,
    // the center before the coordinator it was configured with, and the bus last.
    PrivateSessionBus bus;
    std::unique_ptr<FakeNotificationServer> server;
    SessionNotificationCoordinator coordinator;
    // Declared before activity, which is initialized from it. A test sets it later to bring the
    // application to the front.
    bool active = false;
    const FollowedActivity activity{active};
    std::shared_ptr<SystemNotificationCenter> center;
    // Outlives the model: the coordinator calls it only while the model lives.
    std::unique_ptr<ReplyRecordingTarget> target;
    AppModelFixture fixture;
    AppModel* model = nullptr;
    const QUuid serverId = QUuid::createUuid();
    // QUuid writes lower-case digits, whereas the notices carry the id in upper case and without
    // braces.
    const QString serverText = serverId.toString(QUuid::WithoutBraces).toUpper();
};

TEST_F(AppModelNotificationsIntegration, AReadyNoticeReachesTheServer) {
    ready(QStringLiteral("api"));
    ASSERT_TRUE(posted(1));
    const auto& notice = server->notifications.at(0);
    EXPECT_EQ(notice.summary, QStringLiteral("api is ready for you"));
    EXPECT_EQ(notice.body, QStringLiteral("All 42 tests passed\nBox"));
    EXPECT_EQ(notice.hints.value(QStringLiteral("plb.serverId")).toString(), serverText);
    EXPECT_EQ(notice.hints.value(QStringLiteral("plb.sessionName")).toString(),
              QStringLiteral("api"));
    EXPECT_EQ(notice.hints.value(QStringLiteral("plb.title")).toString(), QStringLiteral("api"));
    // The thread is server, socket and session joined by bars; without a socket the middle part
    // stays empty, hence the two bars.
    EXPECT_EQ(notice.hints.value(QStringLiteral("x-pelicarte-thread")).toString(),
              serverText + QStringLiteral("||api"));
    EXPECT_EQ(notice.hints.value(QStringLiteral("urgency")).toInt(), 1);
}

// In front, with that session's window focused: into the list without sound. Another
// session's notice still sounds.
TEST_F(AppModelNotificationsIntegration, TheFocusedSessionsNoticeIsLowAndSilent) {
    active = true;
    // The focused identity has the same form as a notice's thread, so it matches api and not web.
    coordinator.updateFocusedSessionIdentity(serverText + QStringLiteral("||api"));
    ready(QStringLiteral("api"));
    ready(QStringLiteral("web"));
    ASSERT_TRUE(posted(2));
    EXPECT_EQ(server->notifications.at(0).hints.value(QStringLiteral("urgency")).toInt(), 0);
    EXPECT_TRUE(server->notifications.at(0).hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_EQ(server->notifications.at(1).hints.value(QStringLiteral("urgency")).toInt(), 1);
}

TEST_F(AppModelNotificationsIntegration, TwoTaskNoticesLeaveOneAndWithdrawingClosesIt) {
    task(DoSomethingForMeWatcher::Event::needsReply);
    task(DoSomethingForMeWatcher::Event::completed);
    ready(QStringLiteral("api"));
    ASSERT_TRUE(posted(3));
    const uint taskId = server->notifications.at(0).id;
    // The second waited for the server's number of the first, so the ready notice came between.
    EXPECT_EQ(server->notifications.at(2).summary, QStringLiteral("Your task finished"));
    EXPECT_EQ(server->notifications.at(2).replacesId, taskId);
    EXPECT_TRUE(server->notifications.at(0).actions.contains(QStringLiteral("inline-reply")));
    // posted() only shows that the server has the notice. The pause gives the number it returns
    // time to reach the center, which needs it to tie a later close or click to the notice.
    pumpFor(100);

    model->sessionNotifications().removeDeliveredNotification(
        QStringLiteral("plb.dsfm.notification"));
    ASSERT_TRUE(pumpUntil([&] { return !server->closed.isEmpty(); }));
    // Leaves time for a surplus close to arrive, so the exact comparison shows that two task
    // notices end in a single close.
    pumpFor(100);
    EXPECT_EQ(server->closed, QList<uint>{taskId});
}

TEST_F(AppModelNotificationsIntegration, TwoClicksAskForTheWindowTwice) {
    ready(QStringLiteral("api"));
    ASSERT_TRUE(posted(1));
    pumpFor(100);
    QList<QUuid> requests;
    for (int click = 0; click < 2; ++click) {
        server->emitSignal(QStringLiteral("ActionInvoked"), {lastId(), QStringLiteral("default")});
        // Both clicks ask for the same session, so only a new request id tells the second from the
        // first. Without that check the second wait would end at once on the old request.
        ASSERT_TRUE(pumpUntil([&] {
            const auto& request = model->sessionWindows().sessionWindowOpenRequest().get();
            return request && !requests.contains(request->id);
        }));
        requests.append(model->sessionWindows().sessionWindowOpenRequest().get()->id);
    }
    const SessionWindowOpenRequest request =
        *model->sessionWindows().sessionWindowOpenRequest().get();
    EXPECT_EQ(request.key, (SessionWindowKey{serverId, QStringLiteral("api"), std::nullopt,
                                             QStringLiteral("api")}));
    EXPECT_EQ(model->sessionWindows().sessionWindowExpandSignal().get().epoch(request.key.id()),
              2u);
}

TEST_F(AppModelNotificationsIntegration, RepliesReachTheModelAsTypedAndBlankOnesOpenTheTask) {
    task(DoSomethingForMeWatcher::Event::needsReply);
    ASSERT_TRUE(posted(1));
    pumpFor(100);
    server->emitSignal(QStringLiteral("NotificationReplied"), {lastId(), QStringLiteral("  hi ")});
    ASSERT_TRUE(pumpUntil([&] { return !target->replies.isEmpty(); }));
    EXPECT_EQ(target->replies, QStringList{QStringLiteral("  hi ")});
    // Checked before the blank reply below, because that one does open a window.
    EXPECT_EQ(model->sessionWindows().sessionWindowOpenRequest().get(), std::nullopt);

    // Only whitespace counts as blank: this reply opens the task's window and leaves the recorded
    // list at one, while the spaces around "hi" were kept.
    server->emitSignal(QStringLiteral("NotificationReplied"), {lastId(), QStringLiteral("  \n")});
    ASSERT_TRUE(pumpUntil(
        [&] { return model->sessionWindows().sessionWindowOpenRequest().get().has_value(); }));
    EXPECT_EQ(model->sessionWindows().sessionWindowOpenRequest().get()->key.sessionName,
              QStringLiteral("Do Something For Me"));
    EXPECT_EQ(target->replies.size(), 1);
}

} // namespace app_model_notifications_integration_test
