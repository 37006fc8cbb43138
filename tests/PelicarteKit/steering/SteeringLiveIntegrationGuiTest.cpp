/*
 * Checks that suggestions and decision summaries travel the whole way between the model, the views
 * of a pane and an agent running in tmux. Two tests stage a suggestion in the model, press the
 * banner's Send button and look at the events the agent recorded. The third goes the other way,
 * from an agent at its permission menu through a discovery sweep and a scripted gateway reply to
 * the gist on the overlay. Effects that cross ssh, tmux or the gateway are awaited, while changes
 * that stay inside the model are checked at once.
 */
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/dictation/DictationHarness.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/model/ManualSleeper.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/reading/views/ReadingDecisionGist.h"
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"
#include "PelicarteKit/screens/pane/PaneViewOf.h"
#include "PelicarteKit/screens/pane/TerminalDictationHotkey.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/steering/views/SteeringSuggestionBanner.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"

#include "PelicarteCore/dispatch/GatewayAddress.h"
#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include "fakes/FakeAIGateway.h"
#include "support/RunTask.h"
#include "support/StandInAgent.h"
#include "support/SuiteWindowManager.h"
#include "support/model/KeptDraft.h"
#include "support/model/OverlayServices.h"
#include "support/model/WindowedModelOverSshd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using namespace std::chrono_literals;
using fakes::FakeAIGateway;
using testing::runTask;
using testing::saveServers;
using testing::StandInAgent;

// Serves both as the transcript's file name and as the conversation noted for the session; the two
// have to agree for the transcript to be the session's own.
const QString liveConversation = QStringLiteral("7c1d2e3f-4a5b-4c6d-8e9f-0a1b2c3d4e5f");

// Stand-in agents on the loopback sshd and tmux, a model whose AI gateway is the local stand-in,
// real time throughout.
class SteeringLive : public testing::WindowedModelOverSshd {
protected:
    static void SetUpTestSuite() {
        // The base class goes first because the next line dereferences the server it sets up.
        WindowedModelOverSshd::SetUpTestSuite();
        StandInAgent(*server).install({QStringLiteral("claude")});
    }
    static void TearDownTestSuite() { WindowedModelOverSshd::TearDownTestSuite(); }
    void SetUp() override {
        ModelOverSshd::SetUp();
        // The clock, the gateway address and the sign-in are all in place before makeModel(), so
        // the model never starts with another gateway. The banner is registered before a pane
        // exists, because panes are handed the contributions when they are built.
        fixture.useWallClock();
        fixture.seedStandard([this](QSettings& settings) {
            settings.setValue(GatewayAddress::settingKey, gateway.address());
        });
        fixture.gateway.signIn();
        model = &makeModel();
        contributions.addTopBanner(steeringBanner);
    }
    void TearDown() override {
        // Deleting the pane first takes it out of its window, so the window does not delete it a
        // second time. A test that showed no pane deletes null, which does nothing. The model goes
        // last, since the views use its services.
        delete pane;
        windows.clear();
        ModelOverSshd::TearDown();
    }

    // The order matters: the sessions are listed first, so that the statuses are then sampled for
    // the ones just found.
    void sweep() {
        runTask(fixture.sessionDiscoveryService().refreshSessions(box.id));
        runTask(fixture.sessionDiscoveryService().sampleSessionStatuses(box.id));
    }
    QString screen() const {
        // The equals sign makes tmux match the session name exactly; without it, a name that
        // merely begins with "work" could match too.
        return QString::fromUtf8(server->runAsKeyUser("tmux capture-pane -p -t '=work:'"));
    }
    QMainWindow& window() {
        // The vector holds pointers, so a returned reference stays valid when later windows make
        // it grow.
        QMainWindow& made = *windows.emplace_back(std::make_unique<QMainWindow>());
        made.setWindowTitle(QStringLiteral("work"));
        made.resize(760, 520);
        return made;
    }
    TerminalPaneView& showPane() {
        TerminalPaneView::Seams seams;
        seams.dictationHotkey = &hotkey;
        seams.dictation = dictation.environment();
        seams.log = &fixture.log;
        seams.sessionModel.log = &fixture.log;
        seams.sessionModel.tmuxTiming = TmuxService::Timing{50ms, 10000ms, 20ms, {}};
        pane = new TerminalPaneView({box.id, QStringLiteral("work"), std::nullopt, std::nullopt},
                                    terminalPaneServicesOf(fixture), contributions, bus, focus,
                                    std::move(seams));
        QMainWindow& host = window();
        // The window becomes the pane's owner from here on.
        host.setCentralWidget(pane);
        EXPECT_TRUE(testing::SuiteWindowManager::showExposed(host));
        return *pane;
    }
    // Searches on each call, because the pane builds the banner from the contributions and the
    // test holds no pointer to it. showPane() has to run first, as pane is null until then.
    SteeringSuggestionBanner* banner() const {
        return pane->findChild<SteeringSuggestionBanner*>();
    }
    // Works on its own copy and stamps it with the current time, matching the wall clock the model
    // runs on, so callers can leave the time out.
    void stage(SteeringSuggestion suggestion) {
        suggestion.producedAt = QDateTime::currentDateTimeUtc();
        fixture.steeringAsking().restageSteeringSuggestion(suggestion, box.id, "work",
                                                           std::nullopt);
    }

    FakeAIGateway gateway;
    StandInAgent agents{*server};
    AppModel* model = nullptr;
    WindowEventBus bus;
    WindowFocus focus;
    testing::DictationHarness dictation;
    // Declared before the contributions it is added to, so it is also destroyed after them.
    const PaneViewOf<SteeringSuggestionBanner> steeringBanner;
    PaneContributions contributions;
    // The hotkey gets a defaults file of its own beside the fixture's, so the two do not share
    // settings.
    const std::shared_ptr<DefaultsStore> hotkeyDefaults =
        DefaultsStore::inFile(fixture.standardPath() + QStringLiteral(".hotkey"));
    TerminalDictationHotkey hotkey{*hotkeyDefaults, *hotkeyDefaults, nullptr};
    std::vector<std::unique_ptr<QMainWindow>> windows;
    TerminalPaneView* pane = nullptr;
};

// The banner the start-up registration gives every pane: a menu choice is typed as its digit.
TEST_F(SteeringLive, TheBannersSendTypesTheChosenOptionIntoTheAgent) {
    agents.start("work");
    agents.control("work", "menu");
    TerminalPaneView& view = showPane();
    ASSERT_NE(banner(), nullptr);
    EXPECT_FALSE(banner()->isVisible());
    SteeringSuggestion suggestion;
    suggestion.action = SteeringSuggestion::Action::suggest;
    suggestion.text = QStringLiteral("yes");
    // The number decides what is shown and typed, not the text: 2 gives "Choose option 2" on the
    // banner and a "pick:2" event from the agent, and "yes" appears in neither.
    suggestion.selectionNumber = 2;
    suggestion.promptLabel = QStringLiteral("Keep moving");
    stage(suggestion);
    ASSERT_TRUE(banner()->isVisible());
    EXPECT_EQ(banner()->proposal().text(), "Choose option 2");
    banner()->sendButton().click();
    // The click only starts the send. The button is disabled at once, so a second click cannot
    // send the choice again while the first is under way.
    EXPECT_FALSE(banner()->sendButton().isEnabled()) << "the pane is sending";
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return agents.count("work", "pick:2") == 1; }))
        << agents.events("work").join(' ').toStdString();
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return !banner()->isVisible(); }));
    EXPECT_FALSE(view.steeringSendInFlight().get());
    EXPECT_FALSE(view.steeringSendError().get());
}

// A choice that cannot be typed (the server has since been removed) keeps the suggestion, with
// the pane's sentence under it.
TEST_F(SteeringLive, AFailedSendKeepsTheSuggestionWithThePanesSentence) {
    agents.start("work");
    agents.control("work", "menu");
    showPane();
    // The servers are removed after the pane is up, so the banner is there but the choice has no
    // server left to go to.
    saveServers(fixture.savedServersService(), {});
    SteeringSuggestion suggestion;
    suggestion.selectionNumber = 1;
    stage(suggestion);
    banner()->sendButton().click();
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return banner()->errorLabel().isVisible(); }));
    EXPECT_EQ(banner()->errorLabel().text(),
              "Couldn\u2019t send that choice \u2014 it\u2019s still here to try again.");
    EXPECT_TRUE(banner()->isVisible());
    // The button is enabled again so that the user can retry, and the count below shows that no
    // part of the choice reached the agent.
    EXPECT_TRUE(banner()->sendButton().isEnabled());
    EXPECT_EQ(agents.count("work", "pick:1"), 0);
}

// The agent stops on its permission menu; the summary the gateway writes reaches the gist as
// soon as the model stores it, with no refresh of the overlay in between.
TEST_F(SteeringLive, TheGatewaysSummaryReachesTheGistWithoutARefresh) {
    const QString path =
        agents.home() + "/.claude/projects/-home-dev-app/" + liveConversation + ".jsonl";
    QDir().mkpath(QFileInfo(path).path());
    QFile transcript(path);
    ASSERT_TRUE(transcript.open(QIODevice::WriteOnly));
    // A single JSON record; the line break inside the raw string ends it, as the line-based format
    // needs.
    transcript.write(
        R"({"parentUuid":null,"isSidechain":false,"type":"user","timestamp":"2026-03-02T09:00:05.120Z","message":{"role":"user","content":"Tidy the build"},"uuid":"u1"}
)");
    transcript.close();
    agents.start("work");
    agents.control("work", "claude-permission");
    fixture.sessionTitlesService().noteSessionConversation(
        LiveTitleKey{box.id, QStringLiteral("work"), std::nullopt}, liveConversation);

    // The test never advances this sleeper, so the overlay's timed waits do not elapse and cannot
    // cause a refresh that would blur the count taken below.
    testing::ManualSleeper sleeper(fixture.now);
    ToolReadingOverlay::Dependencies dependencies;
    dependencies.sleep = sleeper.function();
    dependencies.log = &fixture.log;
    pelicarte::testing::KeptDraft draft;
    auto* const overlay = new ToolReadingOverlay(
        {box.id, "work", std::nullopt, std::nullopt, ReadingPaneConnectionStatus::connected, {}},
        draft, testing::overlayServicesOf(*model), std::move(dependencies));
    QMainWindow& host = window();
    host.setCentralWidget(overlay);
    ASSERT_TRUE(testing::SuiteWindowManager::showExposed(host));
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return overlay->state.prompt.has_value(); }))
        << screen().toStdString();
    // Taken once the overlay has read the menu, so refreshes needed to get there are not counted.
    const int refreshes = int(overlay->refreshTicks);

    // Scripted before the sweep that leads to the request. The reply is held back for 1500 ms, so
    // the summary has to reach the gist later, by itself.
    gateway.script({{FakeAIGateway::textReply(
                         QJsonDocument(QJsonObject{{"summary", "Claude asks to edit the build."},
                                                   {"reply", ""},
                                                   {"option", 1},
                                                   {"reason", "The edit is what you asked for."}})
                             .toJson(QJsonDocument::Compact)),
                     1500ms}});
    sweep();
    ASSERT_TRUE(StandInAgent::waitUntil([&] {
        // Fetched anew on each poll, since the gist may not exist yet.
        ReadingDecisionGist* const gist = overlay->readingDecisionGist();
        return gist && gist->body()->text() == "Claude asks to edit the build.";
    }));
    EXPECT_EQ(overlay->readingDecisionGist()->answer()->text(), "1");
    EXPECT_EQ(int(overlay->refreshTicks), refreshes) << "shown by publication, not a refresh";
    // The transcript lies in the agents' home directory, so the test clears it away itself.
    QDir(agents.home() + "/.claude").removeRecursively();
}

} // namespace
} // namespace pelicarte
