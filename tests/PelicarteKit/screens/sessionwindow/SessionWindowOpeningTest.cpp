/*
 * Checks the two ways session windows get opened without a click in a main window: a published
 * open request, and the restoring of windows saved by the last run. relaunch() fills the stores
 * and starts the model, restorer() begins the wait, and serverLists() supplies the live sessions
 * that make restoring possible. Time moves only through the manual timers, and the recorder shows
 * which windows were asked for and in what order.
 */
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/model/AppModelDependencies.h"
#include "PelicarteKit/screens/sessionwindow/NotificationSessionOpener.h"
#include "PelicarteKit/screens/sessionwindow/RecordingWindowOpening.h"
#include "PelicarteKit/screens/sessionwindow/SessionWindowRestorer.h"
#include "PelicarteKit/ui/ManualDelayedActions.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include "PelicarteCore/persistence/InMemoryFrontmostWindowStore.h"
#include "PelicarteCore/persistence/OpenSessionWindowsStore.h"

#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using namespace std::chrono_literals;

// Only the name is set, and the other fields keep their defaults.
TmuxSession sessionWindowOpeningListed(const QString& name) {
    TmuxSession session;
    session.name = name;
    return session;
}

class SessionWindowOpeningTest : public ::testing::Test {
protected:
    // The stores have to be in the dependencies before fixture.make() builds the model. The test
    // keeps shared pointers to them, so it can fill them afterwards.
    SessionWindowOpeningTest() {
        fixture.dependencies.openSessionWindowsStore = windowsStore;
        fixture.dependencies.frontmostWindowStore = frontmostStore;
        fixture.servers->saveAll({server});
    }

    // The title is the name in capitals, so "a" is saved with the title "A".
    OpenSessionWindow saved(const QString& name) const {
        return {server.id, name, std::nullopt, name.toUpper(), std::nullopt, std::nullopt};
    }
    // The last run quit with these windows open, the marker naming the one in front.
    void relaunch(const QList<OpenSessionWindow>& windows,
                  std::optional<FrontmostWindowMarker> front) {
        // Both stores are filled before the model is made and started, as they would be at a real
        // launch.
        windowsStore->saveAll(windows);
        frontmostStore->save(front);
        fixture.make();
        testing::runTask(fixture.bootstrap());
    }
    // Pauses and elapsed time come from the same manual clock, so advancing it moves the asking
    // and the time limit together.
    SessionWindowRestorer& restorer() {
        auto* const made = new SessionWindowRestorer(
            fixture.sessionWindows(), fixture.sessionWindowsAsking(), fixture.sessionDiscovery(),
            opening, {.timers = &timers, .now = [this] { return timers.now(); }}, &owner);
        made->restoreWhenReady();
        return *made;
    }
    void serverLists(const QStringList& names) {
        QList<TmuxSession> sessions;
        for (const QString& name : names)
            sessions.append(sessionWindowOpeningListed(name));
        pelicarte::testing::listSessions(fixture.sessionDirectoryService(), {{server.id, sessions}});
    }

    testing::AppModelFixture fixture;
    Server server = testing::namedServer(QStringLiteral("Alpha"));
    std::shared_ptr<InMemoryOpenSessionWindowsStore> windowsStore =
        std::make_shared<InMemoryOpenSessionWindowsStore>();
    std::shared_ptr<InMemoryFrontmostWindowStore> frontmostStore =
        std::make_shared<InMemoryFrontmostWindowStore>();
    testing::ManualDelayedActions timers;
    QObject owner;
    testing::RecordingWindowOpening opening;
};

TEST_F(SessionWindowOpeningTest, OpensEachRequestMadeAfterItAndClearsIt) {
    fixture.make();
    SessionWindows& windows = fixture.sessionWindowsService();
    const auto& request = windows.sessionWindowOpenRequest();
    const SessionWindowKey key{server.id, "api", std::nullopt, "API"};
    // Published before the opener exists, to show that it reacts to new requests and not to the
    // value it finds.
    windows.publishSessionWindowOpenRequest(SessionWindowKey{server.id, "old", {}, {}});
    testing::RecordingWindowOpening requested;
    NotificationSessionOpener opener(fixture.sessionWindows(), fixture.sessionWindowsAsking(),
                                     requested, &owner);
    EXPECT_TRUE(requested.sessions.isEmpty())
        << "a request pending before the opener is left alone";

    // Two clicks on one session: two requests, each seen, the window opened (raised) twice.
    windows.publishSessionWindowOpenRequest(key);
    windows.publishSessionWindowOpenRequest(key);
    EXPECT_EQ(requested.sessions, (QList<SessionWindowKey>{key, key}));
    // The request is cleared once events have run. The clearing is itself a change of the value,
    // and must not be taken for a third request.
    QCoreApplication::processEvents();
    EXPECT_EQ(request(), std::nullopt);
    EXPECT_EQ(requested.sessions.size(), 2);
}

TEST_F(SessionWindowOpeningTest, ReopensLiveWindowsOnceReadyWithTheFrontOneLast) {
    // "b" is saved first but was in front, so it must be opened last to end on top. "gone" is not
    // among the listed sessions and is dropped.
    relaunch({saved("b"), saved("a"), saved("gone")},
             FrontmostWindowMarker::session(saved("b").identity()));
    SessionWindowRestorer& restoring = restorer();
    // Asks at 0, 0.25, 0.75, 1.5, 2.5, 3.5 s: the pause grows by 0.25 s up to 1 s.
    timers.advance(1600ms);
    EXPECT_TRUE(opening.sessions.isEmpty());
    // The list arrives at 1.6 s, just after the ask at 1.5 s, so nothing opens until the next one:
    // 1600 + 899 + 1 = 2500 ms.
    serverLists({"a", "b"});
    timers.advance(899ms);
    EXPECT_TRUE(opening.sessions.isEmpty());
    timers.advance(1ms);
    EXPECT_EQ(opening.sessionNames(), (QStringList{"a", "b"}));
    EXPECT_FALSE(restoring.isWaiting());
    // The front window was a session, so the main window must not be raised over it.
    EXPECT_EQ(opening.mainRaises, 0);

    // A main window opened later reopens nothing.
    restorer();
    timers.advance(5s);
    EXPECT_EQ(opening.sessions.size(), 2);
}

TEST_F(SessionWindowOpeningTest, AModelThatNeverBecomesReadyIsForcedAfterTwoMinutes) {
    relaunch({saved("a")}, FrontmostWindowMarker::main());
    SessionWindowRestorer& restoring = restorer();
    timers.advance(119'999ms);
    EXPECT_TRUE(restoring.isWaiting());
    EXPECT_EQ(opening.mainRaises, 0);
    // Asks fall on the half seconds by now, 119.5 and then 120.5, so a whole second is needed to
    // take in the next one.
    timers.advance(1s);
    EXPECT_FALSE(restoring.isWaiting());
    EXPECT_EQ(opening.mainRaises, 1);
    // Giving up also uses up the saved list, so asking again yields nothing and a later main
    // window cannot reopen it.
    EXPECT_EQ(fixture.sessionWindowsAsking().consumeSessionWindowsToRestore(
                  fixture.sessionDiscovery().sweptServerIds()),
              QList<OpenSessionWindow>());
}

TEST_F(SessionWindowOpeningTest, WithNothingSavedOnlyTheMainWindowIsRaisedWhenItWasInFront) {
    relaunch({}, FrontmostWindowMarker::main());
    // No saved windows means nothing to wait for, so the raise comes without the clock moving.
    restorer();
    EXPECT_TRUE(opening.sessions.isEmpty());
    EXPECT_EQ(opening.mainRaises, 1);
    // The next main window repeats only the raise.
    restorer();
    EXPECT_EQ(opening.mainRaises, 2);
    EXPECT_TRUE(opening.sessions.isEmpty());
}

TEST_F(SessionWindowOpeningTest, TheWaitEndsWithItsOwner) {
    relaunch({saved("a")}, std::nullopt);
    auto owned = std::make_unique<QObject>();
    auto* const restoring = new SessionWindowRestorer(
        fixture.sessionWindows(), fixture.sessionWindowsAsking(), fixture.sessionDiscovery(),
        opening, {.timers = &timers, .now = [this] { return timers.now(); }}, owned.get());
    restoring->restoreWhenReady();
    // The owner goes before the sessions are listed. The 200 s that follow pass both the next ask
    // and the two-minute limit, so neither path may open a window.
    owned.reset();
    serverLists({"a"});
    timers.advance(200s);
    EXPECT_TRUE(opening.sessions.isEmpty());
}

} // namespace
} // namespace pelicarte
