#include "../../model/PublicationRecorder.h"
#include "../../ui/ManualDelayedActions.h"
#include "support/OnboardingScreenshots.h"

#include "PelicarteKit/background/BackgroundWork.h"
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/find/FindResultRow.h"
#include "PelicarteKit/screens/find/FindSessionsView.h"
#include "PelicarteKit/ui/WindowEventBus.h"

#include "support/RunTask.h"
#include "support/StandInAgent.h"
#include "support/model/DetachedListing.h"
#include "support/model/ModelOverSshd.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace pelicarte {
namespace {

// The Find sheet over a real sshd and tmux: stand-in agents in panes, their screens kept by the
// model's own sampler.
class FindSessionsIntegration : public testing::ModelOverSshd {
protected:
    static void SetUpTestSuite() {
        SshServerSuite::SetUpTestSuite();
        testing::StandInAgent(*server).install();
    }
    void SetUp() override {
        ModelOverSshd::SetUp();
        fixture.useWallClock();
        // The sheet names the server in its rows.
        box.displayName = QStringLiteral("Loopback");
        // Summaries are only recorded, never asked of the gateway.
        fixture.dependencies.waitingSummaryAsker = std::make_shared<testing::PublicationRecorder>();
        model = &makeModel();
        // Something past is known, so opening the sheet starts no listing of its own.
        DetachedConversationRef past;
        past.serverId = box.id;
        past.entry.sessionId = QStringLiteral("conv-unrelated");
        past.entry.title = QStringLiteral("unrelated chat");
        testing::listDetachedRoster(model->detachedConversationsService(), {past});
    }
    // The sheet goes first because it searches the model through its sources, and the background
    // work ends before the model is destroyed. The delete does nothing once the sheet has closed
    // itself, as the QPointer is then null.
    void TearDown() override {
        delete sheet;
        endBackgroundWork();
        fixture.model.reset();
        ModelOverSshd::TearDown();
    }

    // Gives up after 1200 waits of 50 ms, a minute plus the time the condition itself takes. The
    // condition runs once more for the return value, so it must still hold on a second call.
    static bool eventually(const std::function<bool()>& condition) {
        for (int i = 0; i < 1200 && !condition(); ++i)
            QTest::qWait(50);
        return condition();
    }
    FindSessionSearch::Sources sources() const { return FindSessionSearch::Sources::of(*model); }
    QStringList shownIds(const QString& query) const {
        QStringList ids;
        for (const auto& row : FindSessionSearch(sources(), FindSessionSourceScope::open)
                                   .unifiedResults(query, QDateTime::currentDateTimeUtc()))
            ids << row.id;
        return ids;
    }

    testing::StandInAgent agents{*server};
    AppModel* model = nullptr;
    testing::ManualDelayedActions delays;
    WindowEventBus bus;
    QPointer<FindSessionsView> sheet;
};

TEST_F(FindSessionsIntegration, FindsASessionByTheTextInItsPaneAndOpensItByNumber) {
    agents.start("notes");
    agents.start("build");
    // The notes agent takes its title from a rename; the build agent shows a draft in its box.
    tmux("tmux send-keys -t notes: -l '/rename needle notes' && tmux send-keys -t notes: Enter");
    tmux("tmux send-keys -t build: -l 'needle-42'");
    testing::runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    model->backgroundWork().startStatusSampler(200ms);
    // A row id reads source, kind of match, then the session's key: the server id in upper case
    // without braces, two bars and the session name.
    const QString key = box.id.toString(QUuid::WithoutBraces).toUpper() + "||";
    ASSERT_TRUE(eventually([&] {
        testing::runTask(model->sessionDiscoveryService().refreshSessions(box.id));
        // The name match must stand before the scrollback match; one of them alone, or the two
        // swapped, keeps the wait going.
        return shownIds("needle") ==
               QStringList{"open|name|" + key + "notes", "open|scrollback|" + key + "build"};
    })) << shownIds("needle").join(", ").toStdString();

    sheet = new FindSessionsView(
        sources(), model->sessionWindowsAsking(), bus,
        {.scheduling = &delays, .modifiers = [] { return Qt::KeyboardModifiers(); }});
    sheet->show();
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QTest::keyClicks(&sheet->queryField(), "needle");
    delays.advance(150ms);
    ASSERT_EQ(sheet->rows().size(), 2);
    EXPECT_EQ(sheet->rows()[0]->item().open()->label, "needle notes");
    EXPECT_EQ(sheet->list().item(1)->data(Qt::UserRole), "find-content-matches-divider");
    EXPECT_TRUE(sheet->rows()[1]->secondLine().contains("needle-42"))
        << sheet->rows()[1]->secondLine().toStdString();
    EXPECT_TRUE(sheet->rows()[1]->secondLine().endsWith("\" on Loopback"));
    testing::keepScreenshot(sheet->grab().toImage(), "find-sheet-real-panes");

    QList<SessionNavigationTarget> opened;
    QObject::connect(&bus, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget& target) { opened << target; });
    // The number counts result rows, not list items: row 2 is the build session, although the
    // divider at item 1 pushes it to item 2. The command runs as its digit is typed, and its words
    // leave the field.
    QTest::keyClicks(&sheet->queryField(), " press 2");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].sessionName, "build");
    EXPECT_EQ(opened[0].serverId, box.id);
    EXPECT_EQ(sheet->queryField().text(), "needle");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet; }));
}

} // namespace
} // namespace pelicarte
