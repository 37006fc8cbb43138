/*
 * Checks which notices the model posts and how it words them, with a recorder in place of the
 * desktop service, so results are read straight after a call. make() hands the recorder to a new
 * model, listens for noticed agent exits and saves one server named Box, whose name closes many of
 * the bodies. Most tests emit an event directly; others feed rosters and pane tails to the status
 * sampling and let it find the event. Anything a test changes in the dependencies has to be in
 * place before the model is made.
 */
#include "../model/PublicationRecorder.h"
#include "../model/RecordingNotifications.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/agents/DoSomethingForMe.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/notifications/SessionNotifications.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "support/WaitUntil.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_notifications_test {

// Ends in a newline on purpose: the notices still quote "All 42 tests passed" as the last line,
// not the empty text after it.
const QString workingTail = QStringLiteral("$ make\nAll 42 tests passed\n");

class AppModelNotifications : public ::testing::Test {
protected:
    // Sets the dependencies first, since the model is built from them, and connects the exit
    // listener before returning, so no exit a test emits is missed. A test that needs other
    // dependencies than these must call the fixture's make() itself.
    AppModel& make(bool ephemeral = false) {
        fixture.dependencies.notifications = notifications;
        fixture.dependencies.storageIsEphemeral = ephemeral;
        AppModel& model = fixture.make();
        // Records the exit the notice raises for the automatic resume.
        QObject::connect(
            &model.sessionNotifications(), &SessionNotifications::agentExitNoticed,
            [this](const SessionStateKey& key) { deadShellTriggers.append(key.sessionName); });
        Server saved = namedServer(QStringLiteral("Box"));
        saved.id = server;
        saveServers(model.savedServersService(), {saved});
        return model;
    }
    // Without a socket the key holds no value at all, which is not the same as the name "default".
    SessionStateKey key(const QString& name, std::optional<QString> socket = {}) const {
        return {server, name, std::move(socket)};
    }
    // The one session becomes the server's whole roster, so a second call with another title takes
    // the place of the first. A title can be absent or present but empty.
    void list(AppModel& model, const QString& name, std::optional<QString> title) const {
        TmuxSession session;
        session.name = name;
        session.title = std::move(title);
        pelicarte::testing::listSessions(model.sessionDirectoryService(), {{server, {session}}});
    }

    AppModelFixture fixture;
    std::shared_ptr<RecordingNotifications> notifications =
        std::make_shared<RecordingNotifications>();
    const QUuid server = QUuid::createUuid();
    const QString serverText = server.toString(QUuid::WithoutBraces).toUpper();
    QStringList deadShellTriggers;
};

TEST_F(AppModelNotifications, ActivityNoticesTellWhatHappenedAndWhere) {
    using Event = SessionActivityNotifier::Event;
    struct Case {
        Event event;
        QString tail;
        QString title;
        QString body;
    };
    // Stuck and exit notices put their own sentence first and add the last line of the tail after
    // it. A ready notice with a tail shows that line alone, so it does not use this ending.
    const QString last = QStringLiteral(" Last line: All 42 tests passed\nBox");
    const Case cases[] = {
        {Event::becameReady, workingTail, QStringLiteral("API is ready for you"),
         QStringLiteral("All 42 tests passed\nBox")},
        {Event::becameReady, QString(), QStringLiteral("API is ready for you"),
         QStringLiteral("Finished \u2014 ready for your next instruction.\nBox")},
        {Event::becameStuck, workingTail, QStringLiteral("API looks stuck"),
         QStringLiteral("Hasn't shown any new output for a while while working.") + last},
        {Event::agentExited, workingTail, QStringLiteral("API stopped"),
         QStringLiteral("Its agent exited \u2014 click to reopen and pick the conversation back "
                        "up.") +
             last},
        {Event::becameAwaitingDecision, QString(), QStringLiteral("API needs your approval"),
         QStringLiteral("The agent paused to ask you something \u2014 click to review and "
                        "respond.\nBox")},
    };
    AppModel& model = make();
    list(model, QStringLiteral("api"), QStringLiteral("API"));
    for (const Case& c : cases)
        model.sessionNotifications().emitSessionActivityNotification(
            c.event, key(QStringLiteral("api")), c.tail);

    // Stops the test on a wrong count, because the loop below uses the same index for the posted
    // notices and the cases.
    ASSERT_EQ(notifications->posted.size(), std::size(cases));
    for (qsizetype i = 0; i < notifications->posted.size(); ++i) {
        const SystemNotification& posted = notifications->posted.at(i);
        EXPECT_EQ(posted.title, cases[i].title);
        EXPECT_EQ(posted.body, cases[i].body);
        // Built from the tmux name api and not from the shown title API, so a new title leaves the
        // session's notices in the same thread.
        EXPECT_EQ(posted.threadIdentifier, serverText + QStringLiteral("||api"));
        EXPECT_EQ(posted.categoryIdentifier, std::nullopt);
        // Compares the whole table, which also shows that a key without a socket adds no
        // plb.socketName entry.
        EXPECT_EQ(posted.userInfo, (QHash<QString, QString>{
                                       {QStringLiteral("plb.serverId"), serverText},
                                       {QStringLiteral("plb.sessionName"), QStringLiteral("api")},
                                       {QStringLiteral("plb.title"), QStringLiteral("API")}}));
    }
    // Every activity notice stands on its own.
    EXPECT_NE(notifications->posted.at(0).identifier, notifications->posted.at(1).identifier);
}

TEST_F(AppModelNotifications, NamesComeFromTheListingAndAreCutAfter48Characters) {
    const QString accent = QStringLiteral("e\u0301"); // one character, two code units
    struct Case {
        const char* what;
        std::optional<QString> listedTitle;
        QString sessionName;
        QString shown;
    };
    // The limit counts characters as a reader sees them, not code units. Thirty accented letters
    // are 60 units and stay whole; 49 are cut to 48, which is 96 units, plus the ellipsis.
    // Counting units would have cut the thirty as well.
    const Case cases[] = {
        {"48 stay whole", QString(48, u'a'), QStringLiteral("api"), QString(48, u'a')},
        {"30 two-unit characters stay whole", accent.repeated(30), QStringLiteral("api"),
         accent.repeated(30)},
        {"49 become 48 and an ellipsis", accent.repeated(49), QStringLiteral("api"),
         accent.repeated(48) + QChar(0x2026)},
        {"an empty title shows the tmux name", QString(), QStringLiteral("api"),
         QStringLiteral("api")},
        {"an unlisted session shows its key's name", QStringLiteral("Elsewhere"),
         QStringLiteral("gone"), QStringLiteral("gone")},
    };
    AppModel& model = make();
    for (const Case& c : cases) {
        list(model, QStringLiteral("api"), c.listedTitle);
        // The model and recorder serve all the cases, so the list is emptied to make the first
        // entry the current case's notice.
        notifications->posted.clear();
        model.sessionNotifications().emitSessionActivityNotification(
            SessionActivityNotifier::Event::becameReady, key(c.sessionName), QString());
        ASSERT_EQ(notifications->posted.size(), 1) << c.what;
        EXPECT_EQ(notifications->posted.at(0).title, c.shown + QStringLiteral(" is ready for you"))
            << c.what;
        // The user info holds the shortened name too, so what travels with the notice matches what
        // its title shows.
        EXPECT_EQ(notifications->posted.at(0).userInfo.value(QStringLiteral("plb.title")), c.shown)
            << c.what;
    }
}

TEST_F(AppModelNotifications, AnUnknownServerAddsNoSecondLine) {
    AppModel& model = make();
    // Replaces the list that make() saved, so the key's server id no longer leads to a name.
    saveServers(model.savedServersService(), {});
    model.sessionNotifications().emitSessionActivityNotification(
        SessionActivityNotifier::Event::becameReady,
        key(QStringLiteral("api"), QStringLiteral("kc")), QString());
    ASSERT_EQ(notifications->posted.size(), 1);
    EXPECT_EQ(notifications->posted.at(0).body,
              QStringLiteral("Finished \u2014 ready for your next instruction."));
    // The socket is carried only when the key has one. It also fills the middle part of the
    // thread, giving "|kc|" where a key without a socket gives "||".
    EXPECT_EQ(notifications->posted.at(0).userInfo.value(QStringLiteral("plb.socketName")),
              QStringLiteral("kc"));
    EXPECT_EQ(notifications->posted.at(0).threadIdentifier, serverText + QStringLiteral("|kc|api"));
}

TEST_F(AppModelNotifications, TheExitSwitchSilencesTheNoticeAndTheDeadShellTrigger) {
    AppModel& model = make();
    // Turned off after the model was made and still obeyed, so the switch is read when the event
    // is emitted.
    model.preferencesAsking().setSwitch(Preferences::Switch::notifyOnSessionExited, false);
    model.sessionNotifications().emitSessionActivityNotification(
        SessionActivityNotifier::Event::agentExited, key(QStringLiteral("api")), workingTail);
    EXPECT_TRUE(notifications->posted.isEmpty());
    // The switch stops the exit signal along with the notice, so turning these notices off also
    // turns off what listens to that signal.
    EXPECT_TRUE(deadShellTriggers.isEmpty());

    model.preferencesAsking().setSwitch(Preferences::Switch::notifyOnSessionExited, true);
    model.sessionNotifications().emitSessionActivityNotification(
        SessionActivityNotifier::Event::agentExited, key(QStringLiteral("api")), workingTail);
    EXPECT_EQ(notifications->posted.size(), 1);
    // A single entry, from the second emission: the exit that was silenced is not made up for when
    // the switch comes back on.
    EXPECT_EQ(deadShellTriggers, QStringList{QStringLiteral("api")});
}

TEST_F(AppModelNotifications, AnEphemeralRunPostsNothingButStillRaisesTheTrigger) {
    // Unlike the exit switch, ephemeral storage holds back only the posting; the exit signal is
    // still raised.
    AppModel& model = make(true);
    model.sessionNotifications().emitSessionActivityNotification(
        SessionActivityNotifier::Event::agentExited, key(QStringLiteral("api")), workingTail);
    model.sessionNotifications().emitDoSomethingForMeUpdate(
        DoSomethingForMeWatcher::Event::completed, key(QStringLiteral("api")), workingTail);
    model.sessionNotifications().emitServerRebootNotification(server, 3);
    EXPECT_TRUE(notifications->posted.isEmpty());
    // Three kinds of notice were emitted, but only the agent's exit raises the signal, hence one
    // name.
    EXPECT_EQ(deadShellTriggers, QStringList{QStringLiteral("api")});
}

TEST_F(AppModelNotifications, EachSwitchSilencesItsOwnKind) {
    using Event = SessionActivityNotifier::Event;
    AppModel& model = make();
    Preferences& settings = model.preferencesService();
    using Switch = Preferences::Switch;
    // Pairs each event with the switch that should silence it. Only one switch is off at a time,
    // so a wrong pairing in the model would let a notice through and fail the check at the end.
    for (auto [event, setting] :
         {std::pair{Event::becameReady, Switch::notifyOnSessionReady},
          std::pair{Event::becameStuck, Switch::notifyOnSessionStuck},
          std::pair{Event::becameAwaitingDecision, Switch::notifyOnSessionQuestion}}) {
        settings.setSwitch(setting, false);
        model.sessionNotifications().emitSessionActivityNotification(
            event, key(QStringLiteral("api")), workingTail);
        // Back on before the next round, so that the next silence can come only from that round's
        // own switch.
        settings.setSwitch(setting, true);
    }
    settings.setSwitch(Preferences::Switch::notifyOnDoSomethingForMe, false);
    model.sessionNotifications().emitDoSomethingForMeUpdate(
        DoSomethingForMeWatcher::Event::needsReply, key(QStringLiteral("api")), workingTail);
    EXPECT_TRUE(notifications->posted.isEmpty());
}

TEST_F(AppModelNotifications, TaskNoticesShareOneIdentifierAndCarryTheReplyCategory) {
    AppModel& model = make();
    // The task lives on a named socket, so its key has to carry one for a click to find the right
    // session.
    const SessionStateKey task = key(QStringLiteral("Do Something For Me"), QStringLiteral("kc"));
    model.sessionNotifications().emitDoSomethingForMeUpdate(
        DoSomethingForMeWatcher::Event::needsReply, task, QString());
    model.sessionNotifications().emitDoSomethingForMeUpdate(
        DoSomethingForMeWatcher::Event::completed, task, workingTail);
    ASSERT_EQ(notifications->posted.size(), 2);
    const SystemNotification& asking = notifications->posted.at(0);
    EXPECT_EQ(asking.title, QStringLiteral("Your task needs you"));
    // The first update has an empty tail and gets the fixed sentence; the second has one and
    // quotes its last line, as ready notices do.
    EXPECT_EQ(asking.body, QStringLiteral("It's waiting on an answer from you.\nBox"));
    // A fixed identifier makes a later task notice take the place of the earlier one. Activity
    // notices get a new identifier each time and pile up instead.
    EXPECT_EQ(asking.identifier, QStringLiteral("plb.dsfm.notification"));
    EXPECT_EQ(asking.categoryIdentifier, QStringLiteral("plb.dsfm"));
    EXPECT_EQ(asking.threadIdentifier, std::nullopt);
    EXPECT_EQ(asking.userInfo.value(QStringLiteral("plb.socketName")), QStringLiteral("kc"));
    // Checks only that a title is present, not what it says.
    EXPECT_TRUE(asking.userInfo.contains(QStringLiteral("plb.title")));
    const SystemNotification& done = notifications->posted.at(1);
    EXPECT_EQ(done.title, QStringLiteral("Your task finished"));
    EXPECT_EQ(done.body, QStringLiteral("All 42 tests passed\nBox"));
    EXPECT_EQ(done.identifier, asking.identifier);
}

TEST_F(AppModelNotifications, RebootNoticesCountSessionsAndReplaceTheirServersLast) {
    AppModel& model = make();
    // One and two sessions cover both the singular and the plural wording.
    model.sessionNotifications().emitServerRebootNotification(server, 1);
    model.sessionNotifications().emitServerRebootNotification(server, 2);
    const QUuid unknown = QUuid::createUuid();
    model.sessionNotifications().emitServerRebootNotification(unknown, 3);
    ASSERT_EQ(notifications->posted.size(), 3);
    const SystemNotification& one = notifications->posted.at(0);
    EXPECT_EQ(one.title, QStringLiteral("Box sessions gone"));
    EXPECT_EQ(one.body, QStringLiteral("1 session disappeared at once \u2014 the server may have "
                                       "rebooted. Click to reopen your sessions."));
    // The identifier holds the server's id, so a second notice replaces the first for the same
    // server and leaves those of other servers alone.
    EXPECT_EQ(one.identifier, QStringLiteral("plb.reboot.") + serverText);
    EXPECT_EQ(one.threadIdentifier, one.identifier);
    // No session is named, since the notice concerns the server as a whole.
    EXPECT_EQ(one.userInfo,
              (QHash<QString, QString>{{QStringLiteral("plb.serverId"), serverText}}));
    EXPECT_TRUE(notifications->posted.at(1).body.startsWith(QStringLiteral("2 sessions disap")));
    EXPECT_EQ(notifications->posted.at(1).identifier, one.identifier);
    // This id was never saved, so the title uses the word "Server" where a saved name such as Box
    // would stand.
    EXPECT_EQ(notifications->posted.at(2).title, QStringLiteral("Server sessions gone"));
}

// The sampling's verdict reaches the notice: a sweep that finds several of a server's sessions
// gone at once tells the user.
TEST_F(AppModelNotifications, ASweepThatFindsSessionsGoneAtOnceTellsOfAReboot) {
    AppModel& model = make();
    // Lists sessions s0, s1 and so on, then runs one sampling pass with no pane tails. The roster
    // is thus the only thing that differs between two sweeps.
    const auto sweep = [&](int listed) {
        QList<TmuxSession> roster;
        for (int i = 0; i < listed; ++i) {
            TmuxSession session;
            session.name = QStringLiteral("s%1").arg(i);
            roster.append(session);
        }
        pelicarte::testing::listSessions(model.sessionDirectoryService(), {{server, roster}});
        model.statusSamplingService().applyPaneTails({}, server);
    };
    // The first sweep has nothing earlier to compare with, so it only sets the baseline of five.
    sweep(5);
    EXPECT_TRUE(notifications->posted.isEmpty());
    // Drops s3 and s4 while s0 to s2 remain: 5 - 3 = 2, the count the notice gives. Losing part of
    // the roster is enough; it need not become empty.
    sweep(3);
    ASSERT_EQ(notifications->posted.size(), 1);
    EXPECT_EQ(notifications->posted.at(0).identifier, QStringLiteral("plb.reboot.") + serverText);
    EXPECT_TRUE(notifications->posted.at(0).body.startsWith(QStringLiteral("2 sessions disap")));
}

TEST_F(AppModelNotifications, WithdrawingGoesToTheNotificationService) {
    AppModel& model = make();
    // Nothing was posted under this identifier, yet it is passed on unchanged: the model does not
    // check first whether such a notice was delivered.
    model.sessionNotifications().removeDeliveredNotification(
        QStringLiteral("plb.dsfm.notification"));
    EXPECT_EQ(notifications->removed, QStringList{QStringLiteral("plb.dsfm.notification")});
}

TEST_F(AppModelNotifications, WithoutANotificationServiceNothingIsPosted) {
    // Uses the fixture's make() directly, because the helper above would put the recorder back.
    fixture.dependencies.notifications.reset();
    AppModel& model = fixture.make();
    model.sessionNotifications().emitServerRebootNotification(server, 2);
    model.sessionNotifications().removeDeliveredNotification(QStringLiteral("x"));
    // There is nothing to inspect without a service, so the test passes by getting this far
    // without a crash.
    SUCCEED();
}

TEST_F(AppModelNotifications, ASessionIsOnScreenWhenViewedPoppedOutOrInAWindow) {
    AppModel& model = make();
    const SessionStateKey viewed = key(QStringLiteral("viewed"), QStringLiteral("default"));
    // Asked before anything is viewed, so the later true answer must come from the call in
    // between.
    EXPECT_FALSE(model.sessionNotifications().isAttachedToFocusedSession(viewed));
    model.sessionWindowsAsking().noteCurrentlyViewing(server, QStringLiteral("viewed"),
                                                      QStringLiteral("default"));
    EXPECT_TRUE(model.sessionNotifications().isAttachedToFocusedSession(viewed));
    // Socket names compare as given.
    EXPECT_FALSE(
        model.sessionNotifications().isAttachedToFocusedSession(key(QStringLiteral("viewed"))));

    // Being popped out is enough by itself; the session need not be the one currently viewed. The
    // same holds for an open session window below.
    model.sessionWindowsAsking().registerPoppedOutWindow(server, QStringLiteral("popped"),
                                                         std::nullopt);
    EXPECT_TRUE(
        model.sessionNotifications().isAttachedToFocusedSession(key(QStringLiteral("popped"))));
    model.sessionWindowsAsking().recordOpenSessionWindow(server, QStringLiteral("windowed"),
                                                         std::nullopt, std::nullopt);
    EXPECT_TRUE(
        model.sessionNotifications().isAttachedToFocusedSession(key(QStringLiteral("windowed"))));
    // Asked last, with all three ways in use, to show that they count only for the sessions they
    // name.
    EXPECT_FALSE(
        model.sessionNotifications().isAttachedToFocusedSession(key(QStringLiteral("elsewhere"))));
}

// A sample's activity is told for its session, never for the standing assistant's.
TEST_F(AppModelNotifications, SampledActivityIsToldExceptForTheStandingAssistant) {
    AppModel& model = make();
    // Builds a row from a stored agent screen. The current command is the same in each row, so
    // rows differ only in session, socket and screen.
    const auto pane = [](const QString& session, std::optional<QString> socket,
                         const char* screen) {
        PaneTail row;
        row.sessionName = session;
        row.socketName = std::move(socket);
        row.tail = agentScreen(QString::fromLatin1(screen));
        row.currentCommand = QStringLiteral("claude");
        return row;
    };
    // The order matters: the busy screen comes first and raises no notice, then the permission
    // screen changes the state and is told. Both sessions show the same screens in both passes, so
    // only their name and socket can explain why one stays silent.
    for (const char* screen : {"claude-busy", "claude-permission"})
        model.statusSamplingService().applyPaneTails(
            {pane(QStringLiteral("work"), std::nullopt, screen),
             pane(QStringLiteral("Do Something For Me"), QStringLiteral("kc"), screen)},
            server);
    // One notice from four rows: none for the busy pass, and none for the assistant in either
    // pass.
    ASSERT_EQ(notifications->posted.size(), 1);
    EXPECT_EQ(notifications->posted.at(0).title, QStringLiteral("work needs your approval"));
    EXPECT_EQ(notifications->posted.at(0).userInfo.value(QStringLiteral("plb.sessionName")),
              QStringLiteral("work"));
}

TEST_F(AppModelNotifications, AReplyBeforeAnyTaskGoesNowhere) {
    AppModel& model = make();
    model.doSomethingForMe().sendDoSomethingForMeReply(QStringLiteral("before any task"));
    // Lets queued work run first, so that a notice posted late would still be caught.
    QCoreApplication::processEvents();
    EXPECT_TRUE(notifications->posted.isEmpty());
}

} // namespace app_model_notifications_test
