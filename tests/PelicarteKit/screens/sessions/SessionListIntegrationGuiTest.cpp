/*
 * Runs the session list against a real ssh server and tmux, with scripted agents in place of real
 * ones, and follows them from the sampler to the rows on screen. The agents are put into chosen
 * states, the model samples their panes in the background, and the tests wait until the rows show
 * the result. After that the list is used like a person would: a session is opened, an ended one
 * dismissed and a new one started, with the effects checked in the model, on the window's bus and
 * in tmux itself. The ssh server is shared by the suite, while each test gets a model of its own.
 */
#include "../../model/PublicationRecorder.h"
#include "support/OnboardingScreenshots.h"

#include "PelicarteKit/background/BackgroundWork.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/icons/StatusDot.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/mainwindow/DetailRouteView.h"
#include "PelicarteKit/screens/sessions/AgentBadge.h"
#include "PelicarteKit/screens/sessions/AttachmentBadge.h"
#include "PelicarteKit/screens/sessions/ElidingLabel.h"
#include "PelicarteKit/screens/sessions/EndedSessionRow.h"
#include "PelicarteKit/screens/sessions/EndedSessionsSection.h"
#include "PelicarteKit/screens/sessions/SessionListView.h"
#include "PelicarteKit/screens/sessions/SocketBadge.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/model/AgentKind.h"
#include "PelicarteCore/status/AwaitingState.h"

#include "support/AccessibilityAudit.h"
#include "support/StandInAgent.h"
#include "support/model/ModelOverSshd.h"

#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace pelicarte {
namespace {

// The list over a real sshd and tmux: stand-in agents on two sockets, the model's own sampler.
class SessionListIntegration : public testing::ModelOverSshd {
protected:
    // The base class has to bring up the server first, because the agents are installed on it.
    // This happens once for the suite.
    static void SetUpTestSuite() {
        SshServerSuite::SetUpTestSuite();
        testing::StandInAgent(*server).install({QStringLiteral("claude"), QStringLiteral("codex")});
    }
    // Clock and dependencies must be settled before makeModel(), which builds the model from the
    // fixture.
    void SetUp() override {
        ModelOverSshd::SetUp();
        fixture.useWallClock();
        // Summaries are only recorded, never asked of the gateway.
        fixture.dependencies.waitingSummaryAsker = std::make_shared<testing::PublicationRecorder>();
        model = &makeModel();
    }
    // Background work ends before the model it uses is destroyed, and both come before the base
    // class's own teardown.
    void TearDown() override {
        endBackgroundWork();
        fixture.model.reset();
        ModelOverSshd::TearDown();
    }

    // Trimmed so that a result compares equal without the shell's trailing newline.
    static QString tmux(const QString& command) {
        return QString::fromUtf8(server->runAsKeyUser(command)).trimmed();
    }
    // Polls every 50 ms, up to 1200 times, so it gives up after about a minute. Waiting with qWait
    // keeps the event loop running, without which no sample would reach the list. The condition is
    // asked once more at the end, so it must be cheap and free of side effects.
    static bool eventually(const std::function<bool()>& condition) {
        for (int i = 0; i < 1200 && !condition(); ++i)
            QTest::qWait(50);
        return condition();
    }
    // Matches by name alone and ignores the socket, so names must differ across sockets within a
    // test. Gives null while the session has no row.
    SessionRow* row(const SessionListView& view, const QString& name) const {
        for (SessionRow* r : view.rows())
            if (r->inputs().session.name == name)
                return r;
        return nullptr;
    }
    // Sums up the list for the message of a wait that ran out; state -1 stands for a row without a
    // status.
    static QString describe(const SessionListView& view) {
        QString text = view.endedSection()->header().text();
        for (const SessionRow* r : view.rows())
            text += " | " + r->inputs().session.name + " " +
                    r->inputs().session.socketName.value_or("-") + " state " +
                    QString::number(r->inputs().status ? int(*r->inputs().status) : -1) +
                    (r->inputs().session.isAttached ? " attached" : "") + " line " +
                    r->inputs().lastOutputLine.value_or("<none>");
        return text;
    }
    // Looks for one pixel near the colour within the square from 2 to 15 on both axes, which
    // leaves out the outer edge. The tolerance of 12 allows for blending at the glyph's borders.
    static bool glyphShows(SessionRow& row, const QColor& colour) {
        const QImage shot = row.statusDot().grab().toImage();
        for (int y = 2; y < 16; ++y)
            for (int x = 2; x < 16; ++x)
                if (testing::closeColour(shot.pixelColor(x, y), colour, 12))
                    return true;
        return false;
    }

    testing::StandInAgent agents{*server};
    AppModel* model = nullptr;
    WindowEventBus bus;
};

TEST_F(SessionListIntegration, ShowsLiveAndEndedAgentsAndActsOnThem) {
    agents.start("busy", "claude");
    agents.control("busy", "claude-busy");
    // The third argument puts this agent on a tmux socket of its own, "kc"; the other two use the
    // default one.
    agents.start("decide", "codex", "kc");
    agents.control("decide", "codex-permission");
    agents.start("done", "claude");
    agents.control("done", "claude-busy");
    // A second client on "busy": a control-mode client, gone with its server or in two minutes.
    // Nothing of it keeps the ssh's output open, or the command would last as long.
    tmux("(sleep 120 </dev/null 2>/dev/null | tmux -C attach -t busy >/dev/null 2>&1 &) ; true");

    SessionListView view(box.id, DetailRouteView::sessionListServices(*model), bus);
    view.resize(640, 520);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    model->backgroundWork().startStatusSampler(200ms);
    // The sampler tells an exited agent only from a session it saw the agent in; the busy state
    // alone may still be the listing's guess, made before any sample of the pane.
    ASSERT_TRUE(eventually([&] {
        SessionRow* const done = row(view, "done");
        return done && done->inputs().status == AwaitingState::agentBusy &&
               model->statusSampling().hasEverSeenAgent({box.id, "done", std::nullopt});
    })) << "the sampler saw no agent in \"done\": " << describe(view).toStdString();
    // From here "done" should leave the live rows and be counted in the ended section.
    agents.control("done", "claude-exited");
    // These facts may arrive in different samples, so a single wait asks for them together. It
    // also guarantees that both rows exist before they are dereferenced below.
    ASSERT_TRUE(eventually([&] {
        SessionRow* const busy = row(view, "busy");
        SessionRow* const decide = row(view, "decide");
        return busy && decide && busy->inputs().status == AwaitingState::agentBusy &&
               busy->inputs().session.isAttached &&
               decide->inputs().status == AwaitingState::agentAwaitingDecision &&
               view.endedSection()->header().text() == "Ended (1)" &&
               busy->inputs().lastOutputLine && decide->inputs().lastOutputLine;
    })) << describe(view).toStdString();
    QTest::qWait(100);

    SessionRow& busy = *row(view, "busy");
    SessionRow& decide = *row(view, "decide");
    // Three sessions were started, but the ended one is no longer among the live rows.
    EXPECT_EQ(view.rows().size(), 2);
    EXPECT_EQ(busy.statusWordLabel().text(), "Working…");
    EXPECT_EQ(StatusDot::shape(busy.statusDot().inputs()), StatusDot::Shape::gear);
    EXPECT_TRUE(glyphShows(busy, QColor(0x00, 0x7A, 0xFF)));
    EXPECT_EQ(decide.statusWordLabel().text(), "Waiting for your input");
    EXPECT_EQ(StatusDot::shape(decide.statusDot().inputs()), StatusDot::Shape::square);
    EXPECT_TRUE(glyphShows(decide, QColor(0xFF, 0x95, 0x00)));
    EXPECT_EQ(decide.agentBadge().kind(), AgentKind::codex);
    EXPECT_TRUE(decide.agentBadge().text().contains("Codex"));
    EXPECT_EQ(decide.agentBadge().accessibleName(), "Running OpenAI Codex");
    // The socket badge appears for the session on "kc" and is absent for the one on the default
    // socket.
    ASSERT_NE(decide.socketBadge(), nullptr);
    EXPECT_EQ(busy.socketBadge(), nullptr);
    // The control-mode client attached above is what makes this session count as occupied.
    EXPECT_EQ(busy.attachmentBadge().text(), "Someone's here");
    EXPECT_EQ(decide.attachmentBadge().text(), "Free");
    EXPECT_FALSE(busy.lastOutputLabel().fullText().isEmpty());
    EXPECT_FALSE(decide.lastOutputLabel().fullText().isEmpty());
    view.endedSection()->toggle();
    QTest::qWait(50);
    testing::keepScreenshot(view.grab().toImage(), "session-list-live-agents");
    const auto audit = testing::auditAccessibility(view);
    EXPECT_TRUE(audit.passed()) << audit.report();

    // A press opens the session in this window, through the window's own bus.
    QList<SessionNavigationTarget> opened;
    QObject::connect(&bus, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget& target) { opened << target; });
    QTest::mouseClick(&decide, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).socketName, QString("kc"));

    // Dismissing the ended session forgets it here; tmux keeps it.
    showRecentlyUsed(fixture, {{box.id, "done", std::nullopt, {}}});
    view.endedSection()->rows().at(0)->dismissButton().click();
    EXPECT_TRUE(model->workspaceListService().dismissedEndedSessions().contains(
        {box.id, "done", std::nullopt}));
    EXPECT_TRUE(model->favorites().recentlyUsedSessions().get().isEmpty());
    // The "=" makes tmux match the exact name, where it would otherwise accept a prefix.
    EXPECT_EQ(tmux("tmux has-session -t '=done' && echo kept"), "kept");

    // Two quick presses of "New session" start one session and open it.
    QToolButton* const newSession =
        qobject_cast<QToolButton*>(view.toolbar().widgetForAction(view.toolbar().actions().at(0)));
    ASSERT_NE(newSession, nullptr);
    newSession->click();
    newSession->click();
    // The press on "decide" was the first opening, so the new session makes the second.
    ASSERT_TRUE(eventually([&] { return opened.size() == 2; }));
    const QString created = opened.at(1).sessionName;
    EXPECT_TRUE(created.startsWith("work-")) << created.toStdString();
    EXPECT_EQ(opened.at(1).socketName, std::nullopt);
    // Leaves a second for a late duplicate from the other press to show itself before counting
    // again.
    QTest::qWait(1000);
    EXPECT_EQ(opened.size(), 2);
    // Asks tmux too, since a surplus session could have been started without being opened.
    EXPECT_EQ(tmux("tmux list-sessions -F '#S' | grep -c '^work-'"), "1");
}

TEST_F(SessionListIntegration, AnUnknownServerFetchesNothing) {
    // A fresh random id, which belongs to no server the model knows.
    SessionListView view(QUuid::createUuid(), DetailRouteView::sessionListServices(*model), bus);
    int attempts = 0;
    model->serverConnectionsService().connectionState().subscribe(
        &view, [&](const ConnectionState& state) {
            // Counts every state other than idle, so even a connection attempt that fails at once
            // is noticed.
            attempts += state == ConnectionState::idle() ? 0 : 1;
        });
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Nothing is expected to happen, so there is no condition to wait for; half a second gives a
    // wrongly started fetch time to appear.
    QTest::qWait(500);
    EXPECT_EQ(attempts, 0);
    EXPECT_TRUE(model->sessionDirectory().sessionsByServerId().get().isEmpty());
}

} // namespace
} // namespace pelicarte
