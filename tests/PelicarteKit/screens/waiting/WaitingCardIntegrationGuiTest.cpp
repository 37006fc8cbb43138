#include "../../model/ManualSleeper.h"
#include "../../model/SessionEntries.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/AppModel.h"
#include <QCoreApplication>
#include <QFile>

#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/mainwindow/WaitingCardServices.h"
#include "PelicarteKit/screens/waiting/FocusGameView.h"
#include "PelicarteKit/screens/waiting/WaitingCard.h"
#include "PelicarteKit/screens/waiting/WaitingReplyField.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"
#include "PelicarteKit/steering/SteeringTriggers.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/OnboardingScreenshots.h"

#include "PelicarteCore/dispatch/GatewayAddress.h"
#include "fakes/FakeAIGateway.h"
#include "support/StandInAgent.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ModelOverSshd.h"
#include "support/model/SampledValues.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using fakes::FakeAIGateway;
using testing::runTask;
using testing::StandInAgent;

// The card over a real sshd and tmux with the stand-in agent, sampled by the model's own
// sampler, its summary made by the gateway's stand-in.
class WaitingCardIntegration : public testing::ModelOverSshd {
protected:
    // This static function hides the base one, so gtest would not run the base set-up by itself.
    // It has to be called here, and first, because the next line dereferences server.
    static void SetUpTestSuite() {
        SshServerSuite::SetUpTestSuite();
        StandInAgent(*server).install();
    }
    // The gateway address is written to the settings and the sign-in done before makeModel(), so
    // the model finds both in place when it starts.
    void SetUp() override {
        ModelOverSshd::SetUp();
        fixture.seedStandard([this](QSettings& settings) {
            settings.setValue(GatewayAddress::settingKey, gateway.address());
        });
        fixture.gateway.signIn();
        model = &makeModel();
        // With automatic naming and filing off, the session names that the tests look up and the
        // workspaces they put in place stay the tests' own.
        model->preferencesAsking().setSwitch(Preferences::Switch::autoNameUnnamedSessionsEnabled,
                                             false);
        model->preferencesAsking().setSwitch(Preferences::Switch::autoFileSessionsEnabled, false);
    }

    // The roster is refreshed before the states are sampled, so a session started a moment ago is
    // already known when its state is read.
    void sweep() {
        runTask(model->sessionDiscoveryService().refreshSessions(box.id));
        runTask(model->sessionDiscoveryService().sampleSessionStatuses(box.id));
    }
    // Looks in the group of sessions that need the user, so a session that exists but is busy
    // gives nullopt just like an unknown one. The name alone is compared, which is enough while a
    // test works on one box.
    std::optional<SessionRef> needing(const QString& name) const {
        for (const SessionRef& ref : model->sessionGroups().sessionsNeedingYou())
            if (ref.sessionName == name)
                return ref;
        return std::nullopt;
    }
    WaitingCardEnvironment environment() {
        WaitingCardEnvironment made = waitingCardServices(*model, bus);
        // The card's pauses end on sleeper.advance() instead of after real seconds, so a test can
        // stop just short of a deadline and then cross it. The lambda holds this, so a card must
        // not outlive the fixture.
        made.sleep = [this](std::chrono::milliseconds duration, CancellationToken cancellation) {
            return sleeper.sleep(duration, std::move(cancellation));
        };
        made.clock = fixture.nowClock;
        made.log = &fixture.log;
        made.animated = false;
        return made;
    }
    // The option goes in as a bare JSON number and the reply stays empty, so the number is what
    // ends up in the card's field: summaryAnswer(2) leads to the draft "2".
    static QString summaryAnswer(int option) {
        return QStringLiteral(R"({"summary": "Asks to clean the build folder and rebuild.",)"
                              R"( "reply": "", "option": %1, "reason": "It only rebuilds"})")
            .arg(option);
    }

    FakeAIGateway gateway;
    StandInAgent agents{*server};
    // Set in SetUp() from the reference makeModel() returns, and not owned here.
    AppModel* model = nullptr;
    WindowEventBus bus;
    // Starts from the same moment as the fixture's clock, which the card reads as its time.
    testing::ManualSleeper sleeper{fixture.now};
    int acted = 0;
};

TEST_F(WaitingCardIntegration, APermissionPromptIsAnsweredFromItsCard) {
    agents.start("perm");
    agents.control("perm", "menu");
    // The 3000 ms delay leaves room for the checks that read the card before its summary. An
    // immediate answer could replace the detail and fill the field before they run.
    gateway.script({{FakeAIGateway::textReply(summaryAnswer(2)), std::chrono::milliseconds(3000)}});
    sweep();
    const std::optional<SessionRef> ref = needing("perm");
    ASSERT_TRUE(ref);
    ASSERT_EQ(ref->state, AwaitingState::agentAwaitingDecision);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Waiting"));
    auto* const layout = new QVBoxLayout(&window);
    auto* const card = new WaitingCard(environment(), *ref, false, &window);
    QObject::connect(card, &WaitingCard::acted, [this] { ++acted; });
    layout->addWidget(card);
    layout->addStretch(1);
    window.resize(460, 560);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A card placed in a plain window is told by the test that it has appeared; no grid or run is
    // there to do it.
    card->appear();

    EXPECT_EQ(card->need().headline, "Asking permission to run something");
    EXPECT_EQ(card->findChild<QLabel*>("waitingHeadline")->palette().color(QPalette::WindowText),
              QColor(0xFF, 0x3B, 0x30));
    // Two labels are expected, the heading and then the quoted screen text. The size check is
    // fatal because the lines after it index the list.
    const QList<QLabel*> quote = card->findChild<QWidget*>("waitingQuote")->findChildren<QLabel*>();
    ASSERT_EQ(quote.size(), 2);
    EXPECT_EQ(quote[0]->text(), "On screen now");
    EXPECT_TRUE(quote[1]->text().contains("1. Yes")) << quote[1]->text().toStdString();
    EXPECT_EQ(card->bodyDetail(), card->need().detail);

    // The summary arrives: it replaces the detail and fills the field with its option.
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return card->draft() == "2"; }))
        << card->draft().toStdString();
    EXPECT_EQ(card->findChild<QLabel*>("waitingBody")->text(),
              "Asks to clean the build folder and rebuild.");
    card->togglePinned();
    QCoreApplication::processEvents();
    testing::keepScreenshot(window.grab().toImage(), "waiting-card-live-permission");

    card->sendButton().click();
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return card->sentConfirmation(); }));
    // The draft "2" is exactly the option the summary offered, so sending it picks from the
    // agent's menu: one pick event, and no submitted text.
    EXPECT_EQ(agents.events("perm"), QStringList{"pick:2"});
    EXPECT_TRUE(agents.submitted("perm").isEmpty()) << "a pick, not a typed instruction";
    EXPECT_EQ(card->statusLabel().text(), "Sent");
    EXPECT_EQ(card->draft(), "");
    EXPECT_EQ(acted, 1);
    // The hold on the outcome ends with this advance, and processEvents() lets the card react to
    // it. The count of acted stays at 1, since the signal goes with the sending and not with the
    // end of the confirmation.
    sleeper.advance(WaitingCard::outcomeHold);
    QCoreApplication::processEvents();
    EXPECT_FALSE(card->sentConfirmation());
    EXPECT_EQ(acted, 1);
}

TEST_F(WaitingCardIntegration, TheFocusRunCountsADeliveredReplyAndAMarkDone) {
    agents.start("ready");
    agents.control("ready", "renames");
    sweep();
    ASSERT_TRUE(needing("ready"));
    FocusGameView run(environment(), {model->preferences(), model->preferencesAsking(),
                                      model->focusRun(), SessionGroupInputs::of(*model)});
    run.setWindowTitle(QStringLiteral("Focus run"));
    run.resize(720, 820);
    run.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&run));
    // The run may delete its card whenever a new sample redraws it, hence a QPointer, which turns
    // null instead of dangling.
    QPointer<WaitingCard> card = run.card();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->ref().sessionName, "ready");

    card->setDraft(QStringLiteral("Run the tests"));
    QTest::keyClick(&card->field(), Qt::Key_Return);
    // A card that has gone also ends the wait, so the next line can report that at once instead of
    // after a full timeout.
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return !card || card->sentConfirmation(); }));
    ASSERT_TRUE(card) << "the card went before it showed the reply sent";
    EXPECT_EQ(agents.submitted("ready"), QList<QByteArray>{"Run the tests"});
    EXPECT_EQ(model->preferences().focusStreak().get(), 1);

    // While the agent works the session leaves the run, and it comes back on a card of its own
    // once the agent is ready again: the run redraws on the turn after a sample, so the card
    // shown may still be that of the sample before.
    ASSERT_TRUE(StandInAgent::waitUntil([&] {
        // Each try takes a sample of its own. Both the model's state and the state held by the
        // card shown must be ready, otherwise the click below could land on a card from an earlier
        // sample.
        runTask(model->sessionDiscoveryService().sampleSessionStatuses(box.id));
        const AwaitingState ready = AwaitingState::agentReady;
        return model->statusSampling().sessionStates().get().value(
                   {box.id, "ready", std::nullopt}) == ready &&
               run.card() && run.card()->ref().state == ready;
    }));
    // A ready agent is marked done without a question; the session goes by its done name.
    card = run.card();
    card->markDoneButton().click();
    EXPECT_FALSE(card->markDoneConfirmation());
    // Waits for any of the three ways this can end, so a failure to confirm shows up in the checks
    // below and not as a timeout.
    ASSERT_TRUE(StandInAgent::waitUntil(
        [&] { return !card || card->markedDone() || card->markDoneCouldNotConfirm(); }));
    ASSERT_TRUE(card) << "the card went before it showed the outcome";
    EXPECT_TRUE(card->markedDone());
    EXPECT_EQ(card->statusLabel().text(), "Marked done");
    // The delivered reply made the streak 1, and marking the session done adds the second.
    EXPECT_EQ(model->preferences().focusStreak().get(), 2);
}

// Two quick presses make one request on the next account; its confirmation shows for 3 s.
TEST_F(WaitingCardIntegration, ARateLimitedSessionResumesOnTheNextAccountOnce) {
    const QString home = server->keyUserHome();
    // QFile::copy refuses to overwrite, so an earlier copy has to go first. The old log goes too,
    // so that the lines read at the end come from this test alone.
    QFile::remove(home + "/bin/kcr");
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELICARTE_AGENT_FIXTURES "/kcr"), home + "/bin/kcr"));
    QFile::remove(home + "/kcr.log");
    const QString conversation = QStringLiteral("0123abcd-1111-2222-3333-444455556666");
    agents.start("limited");
    // The filed item ties the tmux session to its conversation; the same id is expected in the log
    // once the resume has run.
    WorkspaceItem filed = testing::item(box.id, "limited");
    filed.providerSessionRef = ProviderSessionRef::claude(conversation, std::nullopt);
    filed.claudeConversationId = conversation;
    model->workspaceListService().replaceWorkspaces({testing::workspace("Filing", {filed})});
    sweep();
    // Comes after the sweep, so that the sweep's own sampling does not have the last word on which
    // sessions are limited.
    testing::SampledValues(model->statusSamplingService())
        .rateLimited({{box.id, "limited", std::nullopt}});

    QWidget window;
    window.setWindowTitle(QStringLiteral("Waiting"));
    auto* const layout = new QVBoxLayout(&window);
    auto* const card = new WaitingCard(
        environment(), {box.id, "limited", std::nullopt, AwaitingState::agentReady, std::nullopt},
        false, &window);
    QObject::connect(card, &WaitingCard::acted, [this] { ++acted; });
    layout->addWidget(card);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    card->appear();
    card->togglePinned();
    ASSERT_TRUE(card->resumeSection().isVisible());

    card->resumeButton().click();
    EXPECT_TRUE(card->resuming());
    EXPECT_FALSE(card->resumeButton().isEnabled());
    EXPECT_EQ(card->resumeButton().text(), "Resuming…");
    // This press takes the pin away, yet the card has to stay open while the resume runs. The
    // second togglePinned() puts the pin back.
    card->togglePinned();
    EXPECT_TRUE(card->expanded()) << "a running resume keeps the card open";
    card->togglePinned();
    // A disabled button swallows clicks, so the second request goes straight to the method, which
    // has to turn it down by itself.
    card->startResume();
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return !card->resuming(); }));
    QFile log(home + "/kcr.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // A single line in the log shows that the command ran once, for the next account and with the
    // filed conversation.
    EXPECT_EQ(QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts),
              QStringList{"[next][" + conversation + "]"});
    EXPECT_EQ(testing::logMessages(fixture.log, "resume-account").filter("Resuming '").size(), 1)
        << "one request";
    EXPECT_TRUE(card->resumeStarted());
    EXPECT_TRUE(card->resumeConfirmation().isVisible());
    EXPECT_EQ(acted, 1);
    // 2900 ms is just inside the 3 s and the confirmation still stands; the further 100 ms reach
    // 3000 and end it.
    sleeper.advance(std::chrono::milliseconds(2900));
    QCoreApplication::processEvents();
    EXPECT_TRUE(card->resumeStarted());
    sleeper.advance(std::chrono::milliseconds(100));
    QCoreApplication::processEvents();
    EXPECT_FALSE(card->resumeStarted());
    EXPECT_EQ(card->resumeButton().text(), "Resume on another account");
}

// Mended: one reconnect at a time, both open buttons held while it runs, and the new name opened.
TEST_F(WaitingCardIntegration, ADisconnectedFavoriteOpensUnderItsNewName) {
    model->preferencesAsking().replaceTerminalLaunchers({});
    StarredSession star;
    star.serverId = box.id;
    // No agent is started under this name, so the sweep does not find it. A star without a live
    // session is what makes the card a disconnected favorite.
    star.tmuxSessionName = QStringLiteral("gone");
    star.starredAt = fixture.now;
    star.launcherCommand = QStringLiteral("claude");
    star.lastTitle = QStringLiteral("Parser work");
    showStarred(fixture, {star});
    sweep();
    // Declared before the window, so the list is still there while the window takes its card down.
    QList<SessionNavigationTarget> opened;
    QObject::connect(&bus, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget& target) { opened.append(target); });
    QWidget window;
    window.setWindowTitle(QStringLiteral("Waiting"));
    auto* const layout = new QVBoxLayout(&window);
    auto* const card = new WaitingCard(
        environment(), {box.id, "gone", std::nullopt, AwaitingState::agentReady, std::nullopt},
        false, &window);
    layout->addWidget(card);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    card->appear();
    card->togglePinned();
    ASSERT_TRUE(card->isDisconnectedFavorite());
    EXPECT_EQ(card->goal(), "Parser work");

    card->openButton().click();
    EXPECT_TRUE(card->reconnecting());
    EXPECT_FALSE(card->openButton().isEnabled());
    EXPECT_FALSE(card->newWindowButton().isEnabled());
    // Two more attempts during the reconnect: the disabled button ignores its click, while
    // openInNewWindow() goes past the buttons and has to be refused by the card.
    card->openButton().click();
    card->openInNewWindow();
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return !card->reconnecting(); }));
    ASSERT_EQ(opened.size(), 1) << "one reconnect, one opening";
    EXPECT_NE(opened[0].sessionName, "gone");
    EXPECT_EQ(opened[0].title, std::nullopt);
    EXPECT_TRUE(card->openButton().isEnabled());
    // The refused call must leave nothing behind: no request to expand a session window is pending
    // after the reconnect.
    EXPECT_TRUE(model->sessionWindows().sessionWindowExpandSignal().get().epochs.isEmpty());
}

} // namespace
} // namespace pelicarte
