#include "FakeNotificationServer.h"

#include "PelicarteKit/desktop/SystemNotificationCenter.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "support/model/FollowedActivity.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace system_notification_center_test {

class RecordingDelegate final : public SystemNotificationDelegate {
public:
    NotificationPresentation willPresent(const QHash<QString, QString>& userInfo) override {
        asked.append(userInfo);
        return presentation;
    }
    void didReceive(const NotificationResponse& response) override { responses.append(response); }

    NotificationPresentation presentation = NotificationPresentation::bannerListAndSound;
    QList<QHash<QString, QString>> asked;
    QList<NotificationResponse> responses;
};

const QHash<QString, QString> sessionInfo{
    {QStringLiteral("plb.serverId"), QStringLiteral("0F0E0D0C-0B0A-4908-8706-050403020100")},
    {QStringLiteral("plb.sessionName"), QStringLiteral("api")}};

SystemNotification notice(const QString& identifier, const QString& title = QStringLiteral("T")) {
    return {title,       QStringLiteral("first\nsecond"), identifier, std::nullopt,
            sessionInfo, QStringLiteral("thread-1")};
}

class SystemNotificationCenterTest : public ::testing::Test {
protected:
    // The server offers an inline reply unless told otherwise.
    void start(QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body"),
                                           QStringLiteral("inline-reply")}) {
        server = std::make_unique<FakeNotificationServer>(bus.connect(QStringLiteral("server")),
                                                          std::move(capabilities));
        ASSERT_TRUE(server->owns);
        center = std::make_unique<SystemNotificationCenter>(bus.connect(QStringLiteral("app")),
                                                            activity);
        center->configure(&delegate);
    }
    bool posted(qsizetype count) const {
        return pumpUntil([&] { return server->notifications.size() >= count; });
    }
    void postTaskAndPlain() {
        SystemNotification task = notice(QStringLiteral("plb.dsfm.notification"));
        task.categoryIdentifier = QStringLiteral("plb.dsfm");
        center->post(task);
        center->post(notice(QStringLiteral("plain")));
        ASSERT_TRUE(posted(2));
    }
    // Sends a signal and waits until it had time to arrive.
    void signal(const QString& name, const QVariantList& arguments) {
        server->emitSignal(name, arguments);
        pumpFor(200);
    }

    PrivateSessionBus bus;
    RecordingDelegate delegate;
    std::unique_ptr<FakeNotificationServer> server;
    bool active = false;
    const FollowedActivity activity{active};
    std::unique_ptr<SystemNotificationCenter> center;
};

TEST_F(SystemNotificationCenterTest, APostReachesTheServerWithItsPayloadAsHints) {
    start();
    center->post(notice(QStringLiteral("a")));
    SystemNotification bare{QStringLiteral("Bare"), {}, QStringLiteral("b"), {}, {}, {}};
    center->post(bare);
    ASSERT_TRUE(posted(2));

    const auto& first = server->notifications.at(0);
    EXPECT_EQ(first.appName, QStringLiteral("Pelicarte"));
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.summary, QStringLiteral("T"));
    EXPECT_EQ(first.body, QStringLiteral("first\nsecond"));
    EXPECT_EQ(first.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
    EXPECT_EQ(first.hints.value(QStringLiteral("plb.serverId")).toString(),
              sessionInfo.value(QStringLiteral("plb.serverId")));
    EXPECT_EQ(first.hints.value(QStringLiteral("plb.sessionName")).toString(),
              QStringLiteral("api"));
    EXPECT_EQ(first.hints.value(QStringLiteral("x-pelicarte-thread")).toString(),
              QStringLiteral("thread-1"));
    EXPECT_EQ(first.hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("com.norvanta.pelicarte"));

    const auto& second = server->notifications.at(1);
    EXPECT_EQ(second.body, QString());
    EXPECT_FALSE(second.hints.contains(QStringLiteral("x-pelicarte-thread")));
    EXPECT_FALSE(second.hints.contains(QStringLiteral("plb.serverId")));
}

// The application in front with that session focused: into the list, quietly. In the
// background the delegate is not asked: a banner with sound.
TEST_F(SystemNotificationCenterTest, PresentationIsDecidedWhenPosting) {
    start();
    delegate.presentation = NotificationPresentation::listOnly;
    center->post(notice(QStringLiteral("background")));
    ASSERT_TRUE(posted(1));
    active = true;
    center->post(notice(QStringLiteral("quiet")));
    ASSERT_TRUE(posted(2));
    delegate.presentation = NotificationPresentation::bannerListAndSound;
    center->post(notice(QStringLiteral("loud")));
    ASSERT_TRUE(posted(3));

    struct Case {
        int index;
        int urgency;
        bool silent;
    };
    for (const Case c : {Case{0, 1, false}, Case{1, 0, true}, Case{2, 1, false}}) {
        const QVariantMap& hints = server->notifications.at(c.index).hints;
        EXPECT_EQ(hints.value(QStringLiteral("urgency")).toInt(), c.urgency) << c.index;
        EXPECT_EQ(hints.value(QStringLiteral("suppress-sound")).toBool(), c.silent) << c.index;
        EXPECT_EQ(hints.contains(QStringLiteral("sound-name")), !c.silent) << c.index;
    }
    EXPECT_EQ(delegate.asked.size(), 2);
}

// Posted back to back, before the server's number for the first came back: still one
// notification, replaced.
TEST_F(SystemNotificationCenterTest, AnIdentifierPostedTwiceReplacesItsNotification) {
    start();
    center->post(notice(QStringLiteral("same"), QStringLiteral("one")));
    center->post(notice(QStringLiteral("same"), QStringLiteral("two")));
    ASSERT_TRUE(posted(2));
    center->post(notice(QStringLiteral("same"), QStringLiteral("three")));
    ASSERT_TRUE(posted(3));
    const uint id = server->notifications.at(0).id;
    EXPECT_EQ(server->notifications.at(1).replacesId, id);
    EXPECT_EQ(server->notifications.at(1).summary, QStringLiteral("two"));
    EXPECT_EQ(server->notifications.at(2).replacesId, id);
}

TEST_F(SystemNotificationCenterTest, RemovingClosesTheNamedNotificationOnly) {
    start();
    center->post(notice(QStringLiteral("keep")));
    center->post(notice(QStringLiteral("drop")));
    ASSERT_TRUE(posted(2));
    pumpFor(100);
    center->removeDelivered(QStringLiteral("drop"));
    center->removeDelivered(QStringLiteral("never-posted"));
    ASSERT_TRUE(pumpUntil([&] { return !server->closed.isEmpty(); }));
    pumpFor(100);
    EXPECT_EQ(server->closed, (QList<uint>{server->notifications.at(1).id}));

    // Withdrawn while its post is still on the way: closed once the server numbered it.
    center->post(notice(QStringLiteral("quick")));
    center->removeDelivered(QStringLiteral("quick"));
    ASSERT_TRUE(pumpUntil([&] { return server->closed.size() == 2; }));
    EXPECT_EQ(server->closed.at(1), server->notifications.at(2).id);
}

TEST_F(SystemNotificationCenterTest, TaskNoticesOfferTheInlineReplyWhenTheServerCan) {
    start({QStringLiteral("actions"), QStringLiteral("inline-reply")});
    postTaskAndPlain();
    const auto& task = server->notifications.at(0);
    EXPECT_EQ(task.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open"),
                                         QStringLiteral("inline-reply"), QStringLiteral("Reply")}));
    EXPECT_EQ(task.hints.value(QStringLiteral("x-kde-reply-placeholder-text")).toString(),
              QStringLiteral("Reply to your task\u2026"));
    EXPECT_EQ(task.hints.value(QStringLiteral("x-kde-reply-submit-button-text")).toString(),
              QStringLiteral("Send"));
    EXPECT_FALSE(server->notifications.at(1).actions.contains(QStringLiteral("inline-reply")));
}

TEST_F(SystemNotificationCenterTest, WithoutInlineRepliesATaskNoticeIsOnlyClicked) {
    start({QStringLiteral("actions")});
    postTaskAndPlain();
    const auto& task = server->notifications.at(0);
    EXPECT_EQ(task.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
    EXPECT_FALSE(task.hints.contains(QStringLiteral("x-kde-reply-placeholder-text")));
}

TEST_F(SystemNotificationCenterTest, ResponsesCarryThePayloadKeptHere) {
    start();
    center->post(notice(QStringLiteral("a")));
    ASSERT_TRUE(posted(1));
    pumpFor(100);
    const uint id = server->notifications.at(0).id;

    signal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")});
    signal(QStringLiteral("NotificationReplied"), {id, QStringLiteral("  hi ")});
    signal(QStringLiteral("NotificationClosed"), {id, 2u});
    ASSERT_EQ(delegate.responses.size(), 3);
    EXPECT_EQ(delegate.responses.at(0),
              (NotificationResponse{QStringLiteral("default"), sessionInfo, std::nullopt}));
    EXPECT_EQ(delegate.responses.at(1),
              (NotificationResponse{QStringLiteral("plb.dsfm.reply"), sessionInfo,
                                    QStringLiteral("  hi ")}));
    EXPECT_EQ(delegate.responses.at(2).actionIdentifier, QStringLiteral("plb.dismiss"));

    // Closed: the number means nothing any more.
    signal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")});
    EXPECT_EQ(delegate.responses.size(), 3);
}

// Another program on the bus may send the same signals straight to us; only the server that
// holds the name, and only about our own notifications, is believed.
TEST_F(SystemNotificationCenterTest, SignalsFromOthersOrAboutOtherNotificationsAreIgnored) {
    start();
    center->post(notice(QStringLiteral("a")));
    ASSERT_TRUE(posted(1));
    pumpFor(100);
    const uint id = server->notifications.at(0).id;

    QDBusConnection intruder = bus.connect(QStringLiteral("intruder"));
    const QString app = bus.connect(QStringLiteral("app")).baseService();
    QDBusMessage direct = QDBusMessage::createTargetedSignal(
        app, QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("NotificationReplied"));
    direct << id << QStringLiteral("rm -rf ~");
    ASSERT_TRUE(intruder.send(direct));
    FakeNotificationServer::emitSignalFrom(intruder, QStringLiteral("ActionInvoked"),
                                           {id, QStringLiteral("default")});
    signal(QStringLiteral("NotificationReplied"), {id + 100, QStringLiteral("not ours")});
    pumpFor(200);
    EXPECT_TRUE(delegate.responses.isEmpty());

    signal(QStringLiteral("NotificationReplied"), {id, QStringLiteral("ours")});
    ASSERT_EQ(delegate.responses.size(), 1);
    EXPECT_EQ(delegate.responses.at(0).typedText, QStringLiteral("ours"));
}

// Names and titles come from the servers: never markup.
TEST_F(SystemNotificationCenterTest, BodiesAreEscapedForServersThatReadMarkup) {
    start({QStringLiteral("actions"), QStringLiteral("body-markup")});
    SystemNotification tagged = notice(QStringLiteral("m"));
    tagged.body = QStringLiteral("<b>x</b> & y");
    center->post(tagged);
    ASSERT_TRUE(posted(1));
    EXPECT_EQ(server->notifications.at(0).body, QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; y"));
}

TEST(SystemNotificationCenterWithoutServer, WarnsOnceAndPostsNothing) {
    // The warning is once per process: an earlier run of this test in the process took it.
    DiagnosticLog::shared().clear();
    DiagnosticLog::shared().forgetOnce(QStringLiteral("notifications.unavailable"));
    PrivateSessionBus bus;
    const bool inactive = false;
    const FollowedActivity activity{inactive};
    SystemNotificationCenter center(bus.connect(QStringLiteral("lonely")), activity);
    center.post(notice(QStringLiteral("a")));
    center.post(notice(QStringLiteral("b")));
    center.removeDelivered(QStringLiteral("a"));
    pumpFor(500);
    int warnings = 0;
    for (const DiagnosticEntry& entry : DiagnosticLog::shared().snapshot())
        if (entry.category == QStringLiteral("notifications"))
            ++warnings;
    EXPECT_EQ(warnings, 1);
}

} // namespace system_notification_center_test
