/*
 * Checks how the app model records session windows, keeps them through termination and hands them
 * back at the next launch. The fixture puts counting stores behind the model, so tests see both
 * what was saved and how often. Restoring follows a fixed path: bootstrap loads the saved windows,
 * then servers, listing and sweep have to arrive before they are handed out, once. Two shorter
 * tests cover reply composing and the administrator check.
 */
#include "../model/PublicationRecorder.h"

#include "PelicarteKit/desktop/SessionNotificationCoordinator.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/servers/SharedServerViewer.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/viewing/SessionViewing.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include "PelicarteCore/persistence/InMemoryFrontmostWindowStore.h"

#include "support/model/ListedSessions.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_session_windows_test {

// Counts each call, even one with an unchanged marker, so a test can tell a skipped write from a
// write of the same value.
class CountingFrontmostStore final : public InMemoryFrontmostWindowStore {
public:
    void save(const std::optional<FrontmostWindowMarker>& marker) override {
        ++saves;
        InMemoryFrontmostWindowStore::save(marker);
    }
    int saves = 0;
};

class AppModelSessionWindows : public ::testing::Test {
protected:
    // The stores have to be in place before fixture.make() builds the model. The test shares them
    // with the dependencies and can read them behind the model's back.
    AppModelSessionWindows() {
        fixture.dependencies.openSessionWindowsStore = windowStore;
        fixture.dependencies.frontmostWindowStore = frontmostStore;
    }
    // Bootstraps the model and then zeroes the counters, so tests count only the writes they cause
    // themselves. A test that needs the state before bootstrap calls fixture.make() directly.
    AppModel& make() {
        AppModel& model = fixture.make();
        runTask(model.bootstrap());
        windowStore->saves = 0;
        frontmostStore->saves = 0;
        return model;
    }
    QList<OpenSessionWindow> saved() { return windowStore->loadAll(); }

    AppModelFixture fixture;
    std::shared_ptr<CountingListStore<OpenSessionWindow>> windowStore =
        std::make_shared<CountingListStore<OpenSessionWindow>>();
    std::shared_ptr<CountingFrontmostStore> frontmostStore =
        std::make_shared<CountingFrontmostStore>();
    const QUuid server = QUuid::createUuid();
};

OpenSessionWindow savedWindow(const QUuid& server, const QString& name,
                              std::optional<QString> conversation = std::nullopt) {
    return {server, name, std::nullopt, QStringLiteral("t"), conversation, std::nullopt};
}

TmuxSession listed(const QString& name) {
    TmuxSession session;
    session.name = name;
    return session;
}

TEST_F(AppModelSessionWindows, PopOutCountsAndTheRecordedList) {
    AppModel& model = make();
    // Registrations are counted per session: two less one leaves the session popped out, and only
    // the second removal ends it.
    model.sessionWindowsAsking().registerPoppedOutWindow(server, "work", std::nullopt);
    model.sessionWindowsAsking().registerPoppedOutWindow(server, "work", std::nullopt);
    model.sessionWindowsAsking().unregisterPoppedOutWindow(server, "work", std::nullopt);
    EXPECT_TRUE(model.sessionWindowsService().isPoppedOut(server, "work", std::nullopt));
    model.sessionWindowsAsking().unregisterPoppedOutWindow(server, "work", std::nullopt);
    EXPECT_FALSE(model.sessionWindowsService().isPoppedOut(server, "work", std::nullopt));
    model.sessionWindowsAsking().unregisterPoppedOutWindow(server, "never",
                                                           std::nullopt); // nothing to do

    // The saved copy carries the best-known conversation; the list keeps its own.
    model.sessionTitlesService().noteSessionConversation({server, "work", std::nullopt},
                                                         "conv-live");
    // The same window is recorded twice but saved once, as the second call changes nothing. A new
    // title then updates the entry in place: a second save, still one window in the list.
    model.sessionWindowsAsking().recordOpenSessionWindow(server, "work", std::nullopt,
                                                         QStringLiteral("Fix"));
    model.sessionWindowsAsking().recordOpenSessionWindow(server, "work", std::nullopt,
                                                         QStringLiteral("Fix"));
    EXPECT_EQ(windowStore->saves, 1);
    model.sessionWindowsAsking().recordOpenSessionWindow(server, "work", std::nullopt,
                                                         QStringLiteral("Other"));
    EXPECT_EQ(windowStore->saves, 2);
    ASSERT_EQ(model.sessionWindows().openSessionWindows().get().size(), 1);
    EXPECT_EQ(model.sessionWindows().openSessionWindows().get()[0].title, "Other");
    // The conversation noted with the titles goes into the saved copy only; the list in memory
    // still has none, as none was passed when recording.
    EXPECT_EQ(model.sessionWindows().openSessionWindows().get()[0].claudeConversationId,
              std::nullopt);
    EXPECT_EQ(saved()[0].claudeConversationId, "conv-live");
    EXPECT_TRUE(model.sessionWindows().hasOpenSessionWindow(server, "work", std::nullopt));

    // A copy, because the list entry is gone after the forget below while its key and identity are
    // still needed.
    const OpenSessionWindow window = model.sessionWindows().openSessionWindows().get()[0];
    const QString identity = window.identity();
    model.sessionWindowsAsking().requestExpandSessionWindow(window.windowKey());
    model.sessionWindowsAsking().forgetOpenSessionWindow(server, "work", std::nullopt);
    EXPECT_TRUE(saved().isEmpty());
    // Forgetting a window also drops its expand request, so a window opened later under the same
    // identity does not inherit it.
    EXPECT_EQ(model.sessionWindows().sessionWindowExpandSignal().get().epoch(identity), 0u);
    model.sessionWindowsAsking().forgetOpenSessionWindow(server, "work", std::nullopt);
    // Two saves from recording and one from the first forget. The second forget finds no window
    // and writes nothing.
    EXPECT_EQ(windowStore->saves, 3);
}

TEST_F(AppModelSessionWindows, WindowsClosedDuringTerminationStaySaved) {
    AppModel& model = make();
    model.sessionWindowsAsking().recordOpenSessionWindow(server, "a", std::nullopt, std::nullopt);
    model.sessionWindowsAsking().recordOpenSessionWindow(server, "b", QStringLiteral("kc"),
                                                         std::nullopt);
    model.sessionWindowsService().noteFrontmostWindow(FrontmostWindowMarker::main());
    model.sessionWindowsService().noteFrontmostWindow(FrontmostWindowMarker::main());
    // The same marker was noted twice, and only the first time reached the store.
    EXPECT_EQ(frontmostStore->saves, 1);
    const QString b = savedWindow(server, "b").identity();
    model.sessionWindowsService().noteFrontmostWindow(FrontmostWindowMarker::session(b));
    // Noting a session window as frontmost also tells the notification coordinator which session
    // has the focus; noting the main window, as at the end of this test, clears it.
    EXPECT_EQ(SessionNotificationCoordinator::shared().focusedSessionIdentity(), b);

    // From here on, closing a window no longer takes it off the saved list. Windows also close
    // while the application quits, and those forgets would otherwise empty the list that the next
    // launch restores.
    model.sessionWindowsService().beginTerminationAndPersistOpenWindows();
    EXPECT_TRUE(model.sessionWindowsService().isTerminating());
    model.sessionWindowsAsking().forgetOpenSessionWindow(server, "a", std::nullopt);
    model.sessionWindowsAsking().forgetOpenSessionWindow(server, "b", QStringLiteral("kc"));
    EXPECT_EQ(saved().size(), 2);
    EXPECT_EQ(frontmostStore->load(), FrontmostWindowMarker::session(b));
    model.sessionWindowsService().noteFrontmostWindow(FrontmostWindowMarker::main());
    EXPECT_EQ(SessionNotificationCoordinator::shared().focusedSessionIdentity(), std::nullopt);
}

TEST_F(AppModelSessionWindows, RestoreAnswersAbsentBeforeBootstrapThenTheWindowsOnceThenEmpty) {
    const Server configured = namedServer("Configured");
    const QUuid removedServer = QUuid::createUuid();
    // One window belongs to a server that is configured below, the other to one that never is. The
    // second must neither hold up the restore nor come back with it.
    windowStore->saveAll(
        {savedWindow(configured.id, "old", "conv"), savedWindow(removedServer, "elsewhere", "x")});
    AppModel& model = fixture.make();
    // An absent answer means that it is too early to tell, an empty list that there is nothing to
    // restore. Asking too early must not use up the one restore, so this test asks three times
    // before the answer is ready.
    EXPECT_EQ(model.sessionWindowsAsking().consumeSessionWindowsToRestore(
                  model.sessionDiscovery().sweptServerIds()),
              std::nullopt); // not loaded yet
    runTask(model.bootstrap());
    saveServers(model.savedServersService(), {configured});
    EXPECT_EQ(model.sessionWindowsAsking().consumeSessionWindowsToRestore(
                  model.sessionDiscovery().sweptServerIds()),
              std::nullopt); // no listing yet

    // The conversation moved to a renamed session; its view mode follows it.
    model.sessionViewingService().recordSessionViewMode(savedWindow(configured.id, "old").identity(),
                                                 SessionViewMode::reading);
    // The listing has no session called old any more, so the saved window can only be found again
    // through its conversation.
    pelicarte::testing::listSessions(model.sessionDirectoryService(),
                                     {{configured.id, {listed("renamed")}}});
    // Saved as conv and reported as CONV: the match ignores case, and the restored window carries
    // the reported spelling.
    model.sessionTitlesService().noteSessionConversation({configured.id, "renamed", std::nullopt},
                                                         "CONV");
    EXPECT_EQ(model.sessionWindowsAsking().consumeSessionWindowsToRestore(
                  model.sessionDiscovery().sweptServerIds()),
              std::nullopt); // not swept yet
    // The last condition: a listing alone does not do, the server must also be noted as swept.
    model.sessionDiscovery().noteSwept(configured.id);
    const auto windows = model.sessionWindowsAsking().consumeSessionWindowsToRestore(
        model.sessionDiscovery().sweptServerIds());
    ASSERT_TRUE(windows.has_value());
    ASSERT_EQ(windows->size(), 1);
    EXPECT_EQ((*windows)[0].sessionName, "renamed");
    EXPECT_EQ((*windows)[0].claudeConversationId, "CONV");
    const QString renamed = (*windows)[0].identity();
    // The identity follows the new name, so whoever looks up windows being restored has to find
    // the renamed session there.
    EXPECT_TRUE(
        model.sessionWindowsService().sessionIdentitiesRestoringThisLaunch().contains(renamed));
    // The whole map is compared, so the view mode must have moved: an entry left under the old
    // identity would fail.
    EXPECT_EQ(model.sessionViewingService().persistedSessionViewModes(),
              (QHash<QString, SessionViewMode>{{renamed, SessionViewMode::reading}}));

    // Already handed out: an empty list now, not an absent value. The forced variant cannot bring
    // the windows back either.
    EXPECT_EQ(model.sessionWindowsAsking().consumeSessionWindowsToRestore(
                  model.sessionDiscovery().sweptServerIds()),
              QList<OpenSessionWindow>());
    EXPECT_TRUE(model.sessionWindowsAsking().forceConsumeSessionWindowsToRestore().isEmpty());
}

TEST_F(AppModelSessionWindows, ForcedRestoreAndPlanUseWhatIsKnown) {
    windowStore->saveAll({savedWindow(server, "a"), savedWindow(server, "b")});
    // Stored before make() runs bootstrap, like the windows above, so that the model finds both
    // when it loads.
    frontmostStore->save(FrontmostWindowMarker::session(savedWindow(server, "a").identity()));
    AppModel& model = make();
    pelicarte::testing::listSessions(model.sessionDirectoryService(),
                                     {{server, {listed("a"), listed("b")}}});
    // No server has been swept in this test, so the ordinary call would have to wait; the forced
    // one goes ahead with the listing it has.
    const QList<OpenSessionWindow> windows =
        model.sessionWindowsAsking().forceConsumeSessionWindowsToRestore();
    const auto plan = model.sessionWindows().planWindowRestore(windows);
    ASSERT_EQ(plan.windows.size(), 2);
    // Saved as a, b with a in front; the plan turns this into b, a. The frontmost window comes
    // last, and the main window need not be raised after it.
    EXPECT_EQ(plan.windows[1].sessionName, "a");
    EXPECT_FALSE(plan.raiseMainAfter);
    // The forced restore uses up the ordinary one as well: the answer is an empty list even though
    // no sweep was noted.
    EXPECT_EQ(model.sessionWindowsAsking().consumeSessionWindowsToRestore(
                  model.sessionDiscovery().sweptServerIds()),
              QList<OpenSessionWindow>());
}

TEST(SessionCoordination, ReplyComposingNotifiesOnlyOnChange) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    int writes = 0;
    QObject context;
    model.sessionWindows().sessionsComposingReply().subscribe(
        &context, [&](const QSet<QString>&) { ++writes; });
    // Zeroed again in case subscribing reports the current set at once, so that only later changes
    // count.
    writes = 0;
    model.sessionViewingService().noteReplyComposing("pane", true);
    model.sessionViewingService().noteReplyComposing("pane", true);
    model.sessionViewingService().noteReplyComposing("other", false);
    // Of the three calls only the first changes the set: the second repeats it, and the third
    // clears a pane that was not composing.
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(model.sessionViewingService().isComposingReply("pane"));
    model.sessionViewingService().noteReplyComposing("pane", false);
    EXPECT_FALSE(model.sessionViewingService().isComposingReply("pane"));
    EXPECT_EQ(writes, 2);
}

TEST(SessionCoordination, NoConfiguredIdentityMeansNoAdministrator) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    // The server is given nothing but a name, so there is no identity to match the viewer against,
    // and the answer has to be no.
    saveServers(model.savedServersService(), {namedServer("A")});
    EXPECT_FALSE(model.sharedServerViewer().currentViewerIsAdmin());
    EXPECT_STREQ(SharedServerViewer::sessionOwnershipRegistryPath,
                 "/srv/agents/pelicarte/ownership.jsonl");
}

} // namespace app_model_session_windows_test
