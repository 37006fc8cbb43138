#include "PelicarteKit/desktop/SessionNotificationCoordinator.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace pelicarte;

namespace session_notification_coordinator_test {

const QString serverText = QStringLiteral("0F0E0D0C-0B0A-4908-8706-050403020100");

class RecordingTarget final : public QObject, public SessionNotificationTarget {
public:
    void sendDoSomethingForMeReply(const QString& reply) override { replies.append(reply); }
    void requestOpenSessionWindow(const SessionWindowKey& key) override { opened.append(key); }
    QStringList replies;
    QList<SessionWindowKey> opened;
};

QHash<QString, QString> payload(const QString& server, std::optional<QString> socket = {}) {
    QHash<QString, QString> info{{QStringLiteral("plb.serverId"), server},
                                 {QStringLiteral("plb.sessionName"), QStringLiteral("api")},
                                 {QStringLiteral("plb.title"), QStringLiteral("API work")}};
    if (socket)
        info.insert(QStringLiteral("plb.socketName"), *socket);
    return info;
}

TEST(SessionNotificationCoordinator, OnlyTheFocusedSessionsNoticeGoesQuietlyIntoTheList) {
    const QString focusedA = serverText + QStringLiteral("||api");
    struct Case {
        const char* what;
        std::optional<QString> focused;
        QHash<QString, QString> info;
        NotificationPresentation expected;
    };
    const auto quiet = NotificationPresentation::listOnly;
    const auto loud = NotificationPresentation::bannerListAndSound;
    const Case cases[] = {
        {"A while A is focused", focusedA, payload(serverText), quiet},
        {"A while the main window is in front", std::nullopt, payload(serverText), loud},
        {"A while B is focused", serverText + QStringLiteral("||web"), payload(serverText), loud},
        {"another socket", focusedA, payload(serverText, QStringLiteral("kc")), loud},
        {"a lower-case server id", focusedA, payload(serverText.toLower()), loud},
        {"a reboot notice", focusedA, {{QStringLiteral("plb.serverId"), serverText}}, loud},
    };
    SessionNotificationCoordinator coordinator;
    for (const Case& c : cases) {
        coordinator.updateFocusedSessionIdentity(c.focused);
        EXPECT_EQ(coordinator.willPresent(c.info), c.expected) << c.what;
    }
}

class SessionNotificationResponses : public ::testing::Test {
protected:
    SessionNotificationResponses() { coordinator.setModel(target.get()); }
    void respond(const QString& action, const QHash<QString, QString>& info,
                 std::optional<QString> text = {}) {
        coordinator.didReceive({action, info, std::move(text)});
        QCoreApplication::processEvents();
    }

    std::unique_ptr<RecordingTarget> target = std::make_unique<RecordingTarget>();
    SessionNotificationCoordinator coordinator;
};

TEST_F(SessionNotificationResponses, AClickOpensTheSessionsWindow) {
    respond(QStringLiteral("default"), payload(serverText.toLower(), QStringLiteral("kc")));
    ASSERT_EQ(target->opened.size(), 1);
    EXPECT_EQ(target->opened.at(0),
              (SessionWindowKey{QUuid::fromString(serverText), QStringLiteral("api"),
                                QStringLiteral("kc"), QStringLiteral("API work")}));
    EXPECT_TRUE(target->replies.isEmpty());
}

TEST_F(SessionNotificationResponses, ATypedReplyGoesToTheTaskAsTyped) {
    respond(QStringLiteral("plb.dsfm.reply"), payload(serverText), QStringLiteral("  hi "));
    EXPECT_EQ(target->replies, QStringList{QStringLiteral("  hi ")});
    EXPECT_TRUE(target->opened.isEmpty());
}

TEST_F(SessionNotificationResponses, ABlankReplyCountsAsAClick) {
    respond(QStringLiteral("plb.dsfm.reply"), payload(serverText), QStringLiteral(" \n\t "));
    EXPECT_TRUE(target->replies.isEmpty());
    EXPECT_EQ(target->opened.size(), 1);
}

TEST_F(SessionNotificationResponses, NothingOpensWithoutASessionOrAfterADismissal) {
    respond(QStringLiteral("plb.dismiss"), payload(serverText));
    respond(QStringLiteral("default"), {{QStringLiteral("plb.serverId"), serverText}});
    respond(QStringLiteral("default"), payload(QStringLiteral("not-a-uuid")));
    EXPECT_TRUE(target->opened.isEmpty());
}

// The model is held weakly: a click after it went, or on its way when it goes, does nothing.
TEST_F(SessionNotificationResponses, ResponsesWithoutAModelAreDropped) {
    coordinator.didReceive({QStringLiteral("default"), payload(serverText), std::nullopt});
    target.reset();
    QCoreApplication::processEvents();
    respond(QStringLiteral("default"), payload(serverText));

    SessionNotificationCoordinator unset;
    unset.didReceive({QStringLiteral("default"), payload(serverText), std::nullopt});
    QCoreApplication::processEvents();
}

} // namespace session_notification_coordinator_test
