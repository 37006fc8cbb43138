#include "FakePaneContribution.h"
#include "PaneTestSupport.h"

#include "PelicarteKit/dictation/DictationHarness.h"
#include "PelicarteKit/model/AppModelDependencies.h"
#include "PelicarteKit/model/ScriptedServer.h"
#include "PelicarteKit/ui/HelpLinks.h"
#include "PelicarteKit/ui/RecordingHelpLinks.h"
#include "PelicarteKit/viewing/SessionViewing.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/agents/TokenAccounts.h"
#include "PelicarteKit/attachments/DroppedFileLoader.h"
#include "PelicarteKit/creation/SessionCreation.h"
#include "PelicarteKit/creation/views/MissingLauncherHintBanner.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/reading/ReadingViewRecords.h"
#include "PelicarteKit/recovery/views/EndedConversationBanner.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/pane/PaneBannerOf.h"
#include "PelicarteKit/screens/pane/StartupErrorBanner.h"
#include "PelicarteKit/screens/pane/TerminalAppLauncher.h"
#include "PelicarteKit/screens/pane/TerminalDictationHotkey.h"
#include "PelicarteKit/screens/pane/TerminalPaneActions.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/screens/pane/TerminalSurface.h"
#include "PelicarteKit/screens/pane/TerminalThemeTarget.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/ui/FocusedValues.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "support/OnboardingScreenshots.h"

#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/reading/ReadingDiagnosticsEvents.h"

#include "Kestrix/view/TerminalView.h"

#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/TerminalFindBarView.h"

#include "support/AccessibilityAudit.h"
#include "support/HeldChatClient.h"
#include "support/PaintCount.h"
#include "support/RunTask.h"
#include "support/SshServer.h"
#include "support/SuiteWindowManager.h"
#include "support/model/AccountToolReply.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ConnectionFactoriesBy.h"
#include "support/model/SampledValues.h"
#include "support/model/SettledScreen.h"
#include "support/model/ToldConversations.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using testing::saveServers;
using testing::waitUntil;

const QUuid paneServer = QUuid::fromString(QStringLiteral("0b9f2c1e-5d4a-4e7b-9c3d-2a1f6e8b7c90"));

// What a recovery of a session the model knows nothing of says.
QString notEnoughToRecover() {
    return QStringLiteral("Not enough information to identify the conversation. Try Right-click "
                          "→ Pick a saved conversation.");
}

// A pane in a main window over a model on in-memory stores (its server not among them, so every
// start fails at once with a sentence and the terminal area stays behind the error banner), with
// twins for the seams that are not the model's yet.
class TerminalPaneViewGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_windowManager = new testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
    }
    static void TearDownTestSuite() { delete s_windowManager; }

    TerminalPaneViewGuiTest() {
        fixture.dependencies.steeringChatClient = steeringChat;
        fixture.make();
    }
    void TearDown() override {
        for (const auto& held : {heldStarts, modelConnections})
            if (held)
                held->fail(QStringLiteral("The test is over."));
    }
    // A model whose own connections wait until modelConnections fails them, but an account
    // lookup's, which reach accountTool.
    void holdModelConnections() {
        modelConnections = std::make_shared<testing::HeldConnections>();
        fixture.dependencies.connectionQuietSpell = std::chrono::milliseconds(0);
        fixture.dependencies.backgroundConnectionFactoryProvider =
            pelicarte::testing::connectionFactoriesBy(
                [this](auto&&...) -> std::shared_ptr<SSHConnectionFactoryProviding> {
                    if (lookingUpAccounts)
                        return std::make_shared<testing::ScriptedServer::Factory>(accountTool);
                    return modelConnections;
                });
        fixture.make();
    }
    // Starts the model's account lookup of the pane's server, known for it alone; it ends when
    // accountTool answers, at once unless held.
    void startAccountLookup() {
        const QList<Server> before = fixture.savedServers().servers().get();
        knowPaneServer();
        lookingUpAccounts = true;
        TaskHandle::start([this](CancellationToken) -> QCoro::Task<void> {
            co_await fixture.tokenAccountsService().refreshTokenInventory(paneServer);
            lookingUpAccounts = false;
        });
        saveServers(fixture.savedServersService(), before);
    }
    // A failing answer fails the connection itself.
    void lookUpAccounts(testing::ScriptedReply answer) {
        accountTool.connectFailure = answer.failure;
        accountTool.reply = [answer](const QString&) { return answer; };
        startAccountLookup();
        EXPECT_TRUE(waitUntil([&] { return !lookingUpAccounts; }));
    }

    TerminalPaneView& make(std::optional<QString> socket = std::nullopt, bool show = true) {
        TerminalPaneView::Seams seams;
        seams.dismiss = [this] { ++dismissals; };
        seams.toggleReadableView = [this](const SessionStateKey& key) { toggled.append(key); };
        contributions = PaneContributions();
        contributions.addTopBanner(steeringBanner);
        contributions.setOverlay(readableOverlay);
        contributions.addBottomBanner(
            realBanners ? static_cast<const PaneBannerContribution&>(endedConversation)
                        : reconnectTwin);
        contributions.addBottomBanner(
            realBanners ? static_cast<const PaneBannerContribution&>(missingLauncher) : hintTwin);
        seams.openUrl = helpLinks;
        seams.after = [this](std::chrono::milliseconds wait, std::function<void()> expire) {
            EXPECT_EQ(wait, TerminalPaneView::pasteStatusDuration);
            toastTimers.append(std::move(expire));
        };
        seams.appStoreBuild = false;
        seams.dictation = dictation.environment();
        seams.dictationHotkey = &hotkey;
        seams.clock = fixture.nowClock;
        seams.log = &fixture.log;
        seams.sessionModel.log = &fixture.log;
        seams.sessionModel.connectionFactoryProvider = heldStarts;
        pane = new TerminalPaneView({paneServer, QStringLiteral("work"), socket, std::nullopt},
                                    terminalPaneServicesOf(fixture), contributions, bus, focus,
                                    std::move(seams));
        // Every paste ends in a status: the pane's server is not the model's.
        pane->pasteStatus().subscribe(pane, [this](const std::optional<QString>& status) {
            if (status)
                ++imagePastes;
        });
        window.setCentralWidget(pane);
        window.resize(720, 420);
        if (show) {
            EXPECT_TRUE(testing::SuiteWindowManager::showExposed(window));
        }
        return *pane;
    }

    // Makes the pane's server known, with starts that wait at the connection (the terminal
    // shown) until heldStarts fails them.
    void holdStarts() {
        knowPaneServer();
        heldStarts = std::make_shared<testing::HeldConnections>();
    }
    void knowPaneServer() {
        Server known = testing::namedServer(QStringLiteral("Box"));
        known.id = paneServer;
        known.hostname = QStringLiteral("127.0.0.1");
        known.port = 1;
        known.authMethod = ServerAuthMethod::systemSSHConfig(QStringLiteral("box"));
        saveServers(fixture.savedServersService(), {known});
    }
    // The pane's session ran this conversation, as its agent's records tell.
    void refer(const ProviderSessionRef& ref) {
        testing::tellConversation(fixture.sessionTitlesService(),
                                  {paneServer, QStringLiteral("work"), std::nullopt}, ref);
    }
    // Starts a reconnect of a Claude conversation, known from then on (the sidecars keep telling
    // it), on the pane's server, known only for the start: it waits at the model's held
    // connection, where another on an unknown server fails at once.
    void startHeldReconnect(const std::function<void()>& start) {
        const QList<Server> before = fixture.savedServers().servers().get();
        refer(ProviderSessionRef::claude(QStringLiteral("0f3c2a9e-1b2d-4c5e-8f70-9a1b2c3d4e5f"),
                                         std::nullopt));
        knowPaneServer();
        start();
        saveServers(fixture.savedServersService(), before);
    }
    // A channel whose last output is followed by a clean detach, pumped as a start's last step.
    void endConnection() {
        const auto ended = std::make_shared<testing::ScriptedChannel>();
        ended->push("bye");
        ended->end(TerminalCloseReason::cleanDetach);
        pane->sessionModel().pumpOutput(ended);
        ASSERT_TRUE(waitUntil([&] { return pane->sessionModel().connectionEnded().get(); }));
    }

    static testing::FakePaneContribution::Make bannerTwin(QString name) {
        // A banner with its action and its close button, as the real ones have.
        return [name](TerminalPaneView&, QWidget* parent) {
            auto* const banner = new QFrame(parent);
            banner->setObjectName(name);
            auto* const row = new QHBoxLayout(banner);
            row->addWidget(new QLabel(name, banner), 1);
            row->addWidget(new QPushButton(QStringLiteral("Act"), banner));
            row->addWidget(new QPushButton(QStringLiteral("Close"), banner));
            return banner;
        };
    }

    static bool fadedIn(const QWidget& banner) {
        const auto* const fade =
            qobject_cast<const QGraphicsOpacityEffect*>(banner.graphicsEffect());
        return fade && fade->opacity() >= 1;
    }
    SessionStateKey key() const { return pane->stateKey(); }
    void setState(std::optional<AwaitingState> state) {
        testing::SampledValues(fixture.statusSamplingService()).changeStates([&](auto& states) {
            if (state)
                states.insert(key(), *state);
            else
                states.remove(key());
        });
    }
    void setReadable(bool on) {
        testing::SampledValues(fixture.statusSamplingService())
            .changeHidingToolActivity([&](auto& set) {
                if (on)
                    set.insert(key());
                else
                    set.remove(key());
            });
    }
    bool shows(const QString& objectName) const {
        const auto* const widget = window.findChild<QWidget*>(objectName);
        return widget && widget->isVisible();
    }

    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
    // Steering's language model: every request gets the same automatic reply.
    const std::shared_ptr<testing::HeldChatClient> steeringChat =
        std::make_shared<testing::HeldChatClient>([](const OpenAIChatRequest&) {
            return QStringLiteral(
                R"({"action": "submit", "text": "run the tests", "reason": "r"})");
        });
    // The server an account lookup reaches; it outlives the model's connections.
    testing::ScriptedServer accountTool;
    bool lookingUpAccounts = false;
    testing::AppModelFixture fixture;
    WindowEventBus bus;
    WindowFocus focus;
    // Made before the window: its pane uses them until the window, going first, hides it.
    testing::DictationHarness dictation;
    const std::shared_ptr<DefaultsStore> hotkeyDefaults =
        DefaultsStore::inFile(fixture.standardPath() + QStringLiteral(".hotkey"));
    TerminalDictationHotkey hotkey{*hotkeyDefaults, *hotkeyDefaults, nullptr};
    QMainWindow window;
    TerminalPaneView* pane = nullptr;
    std::shared_ptr<testing::HeldConnections> heldStarts;
    std::shared_ptr<testing::HeldConnections> modelConnections;
    int dismissals = 0;
    int imagePastes = 0;
    // The paste toast's pending hidings, run by the test.
    QList<std::function<void()>> toastTimers;
    bool hintWanted = false;
    // The pane's own bottom banners instead of the twins.
    bool realBanners = false;
    const std::shared_ptr<testing::RecordingHelpLinks> helpLinks =
        std::make_shared<testing::RecordingHelpLinks>();
    QList<SessionStateKey> toggled;
    QStringList overlaysMade;
    testing::FakePaneContribution steeringBanner{[](TerminalPaneView&, QWidget* parent) {
        auto* const banner = new QLabel(QStringLiteral("Steering suggestion"), parent);
        banner->setObjectName(QStringLiteral("steeringBanner"));
        return banner;
    }};
    testing::FakePaneContribution readableOverlay{[this](TerminalPaneView& owner, QWidget* parent) {
        auto* const overlay = new QLabel(owner.paneIdentity(), parent);
        overlay->setObjectName(QStringLiteral("readableOverlay"));
        overlaysMade.append(owner.paneIdentity());
        return overlay;
    }};
    testing::FakePaneContribution reconnectTwin{
        bannerTwin(QStringLiteral("reconnectBanner")), [](const TerminalPaneView& owner) {
            return owner.sessionModel().connectionEnded().get() &&
                   !owner.reconnectBannerDismissed().get();
        }};
    testing::FakePaneContribution hintTwin{bannerTwin(QStringLiteral("missingLauncherHint")),
                                           [this](const TerminalPaneView&) { return hintWanted; }};
    const PaneBannerOf<EndedConversationBanner> endedConversation;
    const PaneBannerOf<MissingLauncherHintBanner> missingLauncher;
    PaneContributions contributions;
};

TEST(TerminalPaneIdentity, BarsFrameTheSocketAndTheServerIsUpperCase) {
    EXPECT_EQ(TerminalPaneView::paneIdentity(paneServer, std::nullopt, "work"),
              "0B9F2C1E-5D4A-4E7B-9C3D-2A1F6E8B7C90||work");
    EXPECT_EQ(TerminalPaneView::paneIdentity(paneServer, QStringLiteral("s1"), "work"),
              "0B9F2C1E-5D4A-4E7B-9C3D-2A1F6E8B7C90|s1|work");
}

TEST(StartupErrorBannerIcons, OneSymbolPerCategory) {
    using C = ConnectionFailureCategory;
    const std::pair<std::optional<C>, const char*> cases[] = {
        {std::nullopt, "wifi.exclamationmark"},
        {C::unreachable, "wifi.exclamationmark"},
        {C::authenticationFailed, "key.slash"},
        {C::hostKeyMismatch, "exclamationmark.shield"},
        {C::hostKeyUnknown, "questionmark.diamond"},
        {C::timeoutDuringHandshake, "exclamationmark.circle"},
        {C::remoteCommandFailed, "exclamationmark.circle"},
        {C::other, "exclamationmark.circle"},
    };
    for (const auto& [category, symbol] : cases)
        EXPECT_EQ(StartupErrorBanner::iconName(category), symbol);
}

// The failed start of an unknown server puts the banner in the terminal's place; a channel
// warning shows above it, the steering banner above that; "Try again" (by keyboard) clears the
// account-switch error and starts again on the same session model.
TEST_F(TerminalPaneViewGuiTest, StartupErrorWithChannelWarningThenRetry) {
    TerminalPaneView& view = make();
    ASSERT_TRUE(waitUntil([&] { return shows("startupErrorBanner"); }));
    EXPECT_FALSE(view.surface()->isVisible());
    EXPECT_EQ(view.startupErrorBanner().content().message,
              "That server isn't in your list anymore.");
    EXPECT_FALSE(view.startupErrorBanner().content().suggestedAction);

    view.sessionModel().setChannelWarning(QStringLiteral("Typing didn't reach the server."));
    view.performReconnectUsingAccount(QStringLiteral("first@b"));
    ASSERT_TRUE(waitUntil([&] { return view.warningStrip().isVisible(); }));
    const auto top = [&](const QString& name) {
        return window.findChild<QWidget*>(name)->mapTo(&window, QPoint()).y();
    };
    EXPECT_LT(top("steeringBanner"), top("channelWarning"));
    EXPECT_LT(top("channelWarning"), top("startupErrorBanner"));
    ASSERT_TRUE(waitUntil([&] {
        return view.startupErrorBanner().content().accountSwitchError ==
               "Couldn't start a session on first@b. It may be at its limit or unreachable — "
               "try another account.";
    }));
    testing::keepScreenshot(window.grab().toImage(), "pane-startup-error");

    TerminalSessionModel* const sessionModel = &view.sessionModel();
    const std::uint64_t before = sessionModel->attachGate().currentGeneration();
    auto* const retry = window.findChild<QPushButton*>("startupErrorRetry");
    retry->setFocus();
    QTest::keyClick(retry, Qt::Key_Space);
    EXPECT_FALSE(view.accountSwitchError().get());
    ASSERT_TRUE(waitUntil([&] { return sessionModel->attachGate().currentGeneration() > before; }));
    EXPECT_EQ(&view.sessionModel(), sessionModel);
    ASSERT_TRUE(waitUntil([&] { return !view.startupErrorBanner().content().accountSwitchError; }));

    auto* const back = window.findChild<QPushButton*>("startupErrorBack");
    back->setFocus();
    QTest::keyClick(back, Qt::Key_Space);
    EXPECT_EQ(dismissals, 1);

    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
}

// While the banner stands in the terminal's place the banner itself holds the focus, so a typed
// Space or Return presses none of its buttons; the terminal takes the focus back when the start
// succeeds, long after the surface's own tries to take it at its making are over.
TEST_F(TerminalPaneViewGuiTest, TheBannerKeepsTheFocusOffItsButtonsAndTheTerminalTakesItBack) {
    heldStarts = std::make_shared<testing::HeldConnections>();
    TerminalPaneView& view = make();
    ASSERT_TRUE(waitUntil([&] { return shows("startupErrorBanner"); }));
    QTest::qWait(1000);
    EXPECT_EQ(QApplication::focusWidget(), &view.startupErrorBanner());

    // Tried again on a known server, the start holds at its connection with the terminal shown.
    knowPaneServer();
    auto* const retry = window.findChild<QPushButton*>("startupErrorRetry");
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return view.surface()->isVisible(); }));
    QTest::qWait(200);
    EXPECT_EQ(QApplication::focusWidget(), &view.surface()->terminalView());

    // Failing again from the terminal, whose focus the stack would hand to a button.
    ASSERT_TRUE(waitUntil([&] { return heldStarts->connects() == 1; }));
    heldStarts->fail(QStringLiteral("The connection dropped."));
    ASSERT_TRUE(waitUntil([&] { return shows("startupErrorBanner"); }));
    QTest::qWait(200);
    EXPECT_EQ(QApplication::focusWidget(), &view.startupErrorBanner());
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return view.surface()->isVisible(); }));
    QTest::qWait(200);
    EXPECT_EQ(QApplication::focusWidget(), &view.surface()->terminalView());
}

// Appearing marks the session everywhere and uses up a pending clean repaint; disappearing
// clears only the marks that still name this session.
TEST_F(TerminalPaneViewGuiTest, AppearanceMarksAndDisappearanceClearsOnlyItsOwn) {
    fixture.sessionViewingService().requestCleanRepaint(paneServer, "work", std::nullopt);
    TerminalPaneView& view = make();
    EXPECT_EQ(view.paneSessionIdentity(), view.paneIdentity());
    EXPECT_EQ(fixture.sessionWindows().currentlyViewingSessionName().get(), "work");
    EXPECT_EQ(focus.sessionName().get(), "work");
    EXPECT_FALSE(fixture.sessionViewingService().consumeCleanRepaintIntent(paneServer, "work",
                                                                           std::nullopt));
    const auto actions = FocusedValues::of(&window).value<TerminalPaneActionsKey>();
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->paneId, view.paneIdentity());
    EXPECT_EQ(FocusedValues::of(&window).value<TerminalThemeTargetKey>()->paneId,
              view.paneIdentity());

    EXPECT_EQ(hotkey.activeId(), view.paneIdentity());
    actions->toggleDictation();
    EXPECT_TRUE(view.dictation().isRecording().get());
    EXPECT_TRUE(view.showingDictationPopover().get());

    // Another pane took the marks: they stay.
    const QUuid other = QUuid::createUuid();
    fixture.sessionViewingService().markCurrentlyViewing(other, "other", std::nullopt);
    focus.set(other, "other", std::nullopt);
    view.disappear();
    EXPECT_EQ(fixture.sessionWindows().currentlyViewingSessionName().get(), "other");
    EXPECT_EQ(focus.sessionName().get(), "other");

    // Another pane is the shortcut's target: it stays so.
    EXPECT_FALSE(hotkey.activeId());
    view.appear();
    hotkey.setActiveToggle(QStringLiteral("other"), [] {});
    view.disappear();
    EXPECT_EQ(hotkey.activeId(), "other");
    EXPECT_FALSE(fixture.sessionWindows().currentlyViewingSessionName().get());
    EXPECT_FALSE(focus.sessionName().get());
}

// The pane that appeared last owns the shortcut, also after an earlier one leaves; the timeout
// setting becomes seconds, a negative one none.
TEST_F(TerminalPaneViewGuiTest, TheShortcutDrivesTheLastPaneAndTheTimeoutBecomesSeconds) {
    auto* const monitor = new dictation::GlobalHotkeyMonitor;
    hotkey.installMonitor(std::unique_ptr<dictation::GlobalHotkeyMonitor>(monitor));
    const auto press = [&] {
        monitor->onPressed();
        QCoreApplication::processEvents();
    };
    fixture.preferencesAsking().setDictationSilenceTimeoutMinutes(15);
    TerminalPaneView& first = make();
    EXPECT_EQ(first.dictation().silenceTimeoutSeconds(), 900);

    fixture.preferencesAsking().setDictationSilenceTimeoutMinutes(-3);
    TerminalPaneView::Seams seams;
    seams.dictation = dictation.environment();
    seams.dictationHotkey = &hotkey;
    seams.log = &fixture.log;
    seams.sessionModel.log = &fixture.log;
    const PaneContributions none;
    TerminalPaneView second({paneServer, QStringLiteral("second"), std::nullopt, std::nullopt},
                            terminalPaneServicesOf(fixture), none, bus, focus, std::move(seams));
    second.appear();
    EXPECT_EQ(second.dictation().silenceTimeoutSeconds(), 0);

    press();
    EXPECT_TRUE(second.dictation().isRecording().get());
    EXPECT_FALSE(first.dictation().isRecording().get());
    first.disappear();
    press();
    EXPECT_FALSE(second.dictation().isRecording().get());
    second.disappear();
    press();
    EXPECT_FALSE(second.dictation().isRecording().get());
}

// Only a request naming this pane's server, session and socket claims an attach generation.
TEST_F(TerminalPaneViewGuiTest, RefreshAndFixDisplayRequestsFollowTheSocket) {
    TerminalPaneView& view = make(QStringLiteral("s1"));
    ASSERT_TRUE(waitUntil([&] { return shows("startupErrorBanner"); }));
    struct Case {
        const char* what;
        QVariantMap userInfo;
        bool matches;
    };
    const QVariant server = QVariant::fromValue(paneServer);
    const Case cases[] = {
        {"named socket",
         {{"serverId", server}, {"sessionName", "work"}, {"socketName", "s1"}},
         true},
        {"default socket", {{"serverId", server}, {"sessionName", "work"}}, false},
        {"other socket",
         {{"serverId", server}, {"sessionName", "work"}, {"socketName", "s2"}},
         false},
        {"other session",
         {{"serverId", server}, {"sessionName", "play"}, {"socketName", "s1"}},
         false},
        {"text server id",
         {{"serverId", paneServer.toString()}, {"sessionName", "work"}, {"socketName", "s1"}},
         false},
    };
    for (const Case& c : cases) {
        for (const bool refresh : {true, false}) {
            const std::uint64_t before = view.sessionModel().attachGate().currentGeneration();
            if (refresh)
                Q_EMIT bus.requestRefreshSession(c.userInfo);
            else
                Q_EMIT bus.requestFixDisplaySession(c.userInfo);
            QTest::qWait(20);
            EXPECT_EQ(view.sessionModel().attachGate().currentGeneration() > before, c.matches)
                << c.what << (refresh ? " refresh" : " fix display");
        }
    }
}

TEST_F(TerminalPaneViewGuiTest, BackdropFollowsThePanesTheme) {
    fixture.preferencesService().setTerminalTheme(TerminalTheme::dark);
    TerminalPaneView& view = make();
    EXPECT_EQ(view.backdropColor(), QColor(0x00, 0x00, 0x00));
    fixture.preferencesService().setTerminalThemeOverride(TerminalTheme::light,
                                                          view.paneIdentity());
    ASSERT_TRUE(waitUntil([&] {
        return window.findChild<QWidget*>("terminalArea")->palette().color(QPalette::Window) ==
               QColor(0xFA, 0xFA, 0xFA);
    }));
    EXPECT_EQ(fixture.preferences().effectiveTerminalTheme(QStringLiteral("elsewhere")),
              TerminalTheme::dark);
}

// Typing within 0.8 s of the readable view opening keeps it (and logs the grace); later closes.
TEST_F(TerminalPaneViewGuiTest, TypingWhileReadingClosesAfterTheGrace) {
    TerminalPaneView& view = make();
    setReadable(true);
    ASSERT_TRUE(waitUntil([&] { return view.readableOverlay() != nullptr; }));
    EXPECT_TRUE(view.surface()->testAttribute(Qt::WA_TransparentForMouseEvents));
    for (const auto& [elapsedMs, closes] : {std::pair{500, false}, std::pair{900, true}}) {
        toggled.clear();
        fixture.log.clear();
        fixture.readingViewRecordsService().noteReadableOpened(key(),
                                                               fixture.now.addMSecs(-elapsedMs));
        view.sessionModel().recordUserTyped(QByteArrayLiteral("x"));
        EXPECT_EQ(toggled.size(), closes ? 1 : 0) << elapsedMs;
        const QStringList lines =
            testing::logMessages(fixture.log, ReadingDiagnosticsEvents::category);
        ASSERT_EQ(lines.size(), 1) << elapsedMs;
        EXPECT_EQ(lines[0],
                  ReadingDiagnosticsEvents::dismissalEvent(view.sessionModel().lastUserInputChunk(),
                                                           !closes, QStringLiteral("user-input")));
    }
    setReadable(false);
    ASSERT_TRUE(waitUntil([&] { return !view.readableOverlay(); }));
    EXPECT_FALSE(view.surface()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// A host's pane has no seam for the switch: typing after the grace closes the readable view
// through the model.
TEST_F(TerminalPaneViewGuiTest, AHostsPaneClosesTheReadableViewThroughTheModel) {
    const PaneContributions none;
    TerminalPaneView view({paneServer, QStringLiteral("work"), std::nullopt, std::nullopt},
                          terminalPaneServicesOf(fixture), none, bus, focus, [] {});
    const SessionStateKey shown = view.stateKey();
    testing::SampledValues(fixture.statusSamplingService()).hidingToolActivity({shown});
    fixture.readingViewRecordsService().noteReadableOpened(
        shown, QDateTime::currentDateTimeUtc().addSecs(-5));
    view.sessionModel().recordUserTyped(QByteArrayLiteral("x"));
    EXPECT_FALSE(fixture.statusSampling().sessionsHidingToolActivity().get().contains(shown));
}

// Closing the readable view types a kept draft only while an agent runs; in a bare shell a
// line break in it would run a command, so it stays in the composer.
TEST_F(TerminalPaneViewGuiTest, ClosingTheReadableViewTypesTheDraftOnlyToAnAgent) {
    TerminalPaneView& view = make();
    setReadable(true);
    setState(AwaitingState::shellAfterAgent);
    view.keepBriefDraft(QStringLiteral("rm -rf build\nmake"));
    setReadable(false);
    EXPECT_EQ(view.briefDraft().get(), "rm -rf build\nmake");
    EXPECT_FALSE(view.sessionModel().channelWarning().get());

    setReadable(true);
    setState(AwaitingState::agentReady);
    setReadable(false);
    EXPECT_EQ(view.briefDraft().get(), "");
    // No channel in this pane: the typing shows as the no-connection warning.
    EXPECT_EQ(view.sessionModel().channelWarning().get(),
              TerminalSessionModel::noLiveConnectionMessage());
}

// A new session in the same place keeps the session model and gets a fresh overlay.
TEST_F(TerminalPaneViewGuiTest, AnotherSessionInPlaceKeepsTheModel) {
    TerminalPaneView& view = make();
    TerminalSessionModel* const sessionModel = &view.sessionModel();
    setReadable(true);
    ASSERT_TRUE(waitUntil([&] { return view.readableOverlay() != nullptr; }));
    testing::SampledValues(fixture.statusSamplingService())
        .changeHidingToolActivity([&](auto& set) {
            set.insert({paneServer, "play", std::nullopt});
        });
    view.setSession({paneServer, QStringLiteral("play"), std::nullopt, std::nullopt});
    EXPECT_EQ(&view.sessionModel(), sessionModel);
    EXPECT_EQ(focus.sessionName().get(), "play");
    ASSERT_EQ(overlaysMade.size(), 2);
    EXPECT_TRUE(overlaysMade[1].endsWith("||play"));
}

// The menu's find action shows the pane's bar with its field focused; the count follows the
// buffer's published revision; Return steps, Escape closes; the view's own find chord is gone.
TEST_F(TerminalPaneViewGuiTest, FindBarCountsStepsAndCloses) {
    TerminalPaneView& view = make();
    const auto actions = FocusedValues::of(&window).value<TerminalPaneActionsKey>();
    ASSERT_TRUE(actions && actions->toggleFind);
    const QKeySequence viewChord(Qt::CTRL | Qt::SHIFT | Qt::Key_F);
    for (QAction* action : view.surface()->terminalView().actions())
        EXPECT_NE(action->shortcut(), viewChord) << action->text().toStdString();

    kestrix::Terminal& terminal = view.surface()->terminalView().terminal();
    terminal.feed("aaaa\r\nbaab\r\n");
    view.sessionModel().noteTerminalBufferChanged();
    ASSERT_TRUE(waitUntil([&] {
        return view.sessionModel().terminalBufferRevision().get() ==
               view.sessionModel().liveTerminalBufferRevision();
    }));

    actions->toggleFind();
    ASSERT_TRUE(waitUntil([&] { return view.findBar() && view.findBar()->isVisible(); }));
    TerminalFindBar& bar = *view.findBar();
    ASSERT_TRUE(waitUntil([&] { return bar.field().hasFocus(); }));
    QTest::keyClicks(&bar.field(), "aa");
    EXPECT_EQ(bar.countLabel(), "1 of 3");
    testing::keepScreenshot(window.grab().toImage(), "pane-find-bar");
    QTest::keyClick(&bar.field(), Qt::Key_Return);
    QTest::keyClick(&bar.field(), Qt::Key_Return);
    EXPECT_EQ(bar.countLabel(), "3 of 3");
    QTest::keyClick(&bar.field(), Qt::Key_Return);
    EXPECT_EQ(bar.countLabel(), "1 of 3");
    QTest::keyClick(&bar.field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(bar.countLabel(), "3 of 3");

    // New output: a step before the published revision is refused; the recount starts over.
    terminal.feed("aa\r\n");
    view.sessionModel().noteTerminalBufferChanged();
    QTest::keyClick(&bar.field(), Qt::Key_Return);
    EXPECT_EQ(bar.countLabel(), "3 of 3");
    ASSERT_TRUE(waitUntil([&] { return bar.countLabel() == "1 of 4"; }));

    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();

    QTest::keyClick(&bar.field(), Qt::Key_Escape);
    EXPECT_FALSE(view.showingFind().get());
    ASSERT_TRUE(waitUntil([&] { return !view.findBar(); }));
    actions->toggleFind();
    EXPECT_TRUE(view.showingFind().get());
    actions->toggleFind();
    EXPECT_FALSE(view.showingFind().get());
}

// The slot at the terminal's bottom edge shows the ended-conversation banner before the
// missing-launcher hint, inset from the edges, and follows the pane's changes.
TEST_F(TerminalPaneViewGuiTest, BottomSlotWeighsTheEndedConversationFirst) {
    hintWanted = true;
    holdStarts();
    TerminalPaneView& view = make();
    ASSERT_TRUE(waitUntil([&] { return view.surface()->isVisible(); }));
    ASSERT_TRUE(view.bottomBanner());
    EXPECT_EQ(view.bottomBanner()->objectName(), "missingLauncherHint");

    endConnection();
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("reconnectBanner")); }));
    // The hint fades out, then goes.
    ASSERT_TRUE(waitUntil(
        [&] { return !window.findChild<QWidget*>(QStringLiteral("missingLauncherHint")); }));
    const QWidget& area = *window.findChild<QWidget*>(QStringLiteral("terminalArea"));
    const QRect banner(view.bottomBanner()->mapTo(&area, QPoint()), view.bottomBanner()->size());
    EXPECT_EQ(banner.left(), TerminalPaneView::bottomBannerInset);
    EXPECT_EQ(area.width() - banner.right() - 1, TerminalPaneView::bottomBannerInset);
    EXPECT_EQ(area.height() - banner.bottom() - 1, TerminalPaneView::bottomBannerInset);
    testing::keepScreenshot(window.grab().toImage(), "pane-reconnect-banner-slot");

    view.dismissReconnectBanner();
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("missingLauncherHint")); }));
    // A live agent state brings the ended-conversation banner back.
    setState(AwaitingState::agentReady);
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("reconnectBanner")); }));

    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();

    hintWanted = false;
    view.fixDisplay();
    ASSERT_TRUE(waitUntil([&] { return !view.bottomBanner(); }));
    EXPECT_FALSE(shows(QStringLiteral("bottomBannerSlot")));
}

TEST(ResumeAccountMenus, OrderAndLabels) {
    const auto account = [](QString email, std::optional<qint64> priority) {
        TokenAccount made;
        made.email = std::move(email);
        made.priority = priority;
        return made;
    };
    const QList<TokenAccount> sorted = TerminalPaneView::accountsInMenuOrder(
        {account("c@x", 2), account("n@x", std::nullopt), account("b@x", 1), account("a@x", 1)});
    QStringList emails;
    for (const TokenAccount& each : sorted)
        emails.append(each.email);
    EXPECT_EQ(emails, QStringList({"a@x", "b@x", "c@x", "n@x"}));

    TokenAccount full = account("a@b", 1);
    EXPECT_EQ(TerminalPaneView::resumeAccountMenuLabel(full), "a@b");
    full.capacityLabel = QString();
    EXPECT_EQ(TerminalPaneView::resumeAccountMenuLabel(full), "a@b []");
    full.capacityLabel = QStringLiteral("50%");
    full.pinnedUser = QStringLiteral("bob");
    EXPECT_EQ(TerminalPaneView::resumeAccountMenuLabel(full), "a@b [50%] — bob");
}

// The ended-conversation banner shows only for a shell left by an agent over a
// live channel; its controls follow the known conversation, the accounts, the
// running action and its error.
TEST_F(TerminalPaneViewGuiTest, EndedConversationBannerOffersTheWaysBack) {
    realBanners = true;
    holdModelConnections();
    holdStarts();
    TerminalPaneView& view = make();
    ASSERT_TRUE(waitUntil([&] { return view.surface()->isVisible(); }));
    const auto banner = [&] { return window.findChild<EndedConversationBanner*>(); };
    const auto settled = [&] { return waitUntil([&] { return view.bottomBanner() == banner(); }); };

    // A shell after an agent whose channel ended, and no state at all, show
    // nothing.
    endConnection();
    setState(AwaitingState::shellAfterAgent);
    QTest::qWait(50);
    EXPECT_FALSE(view.bottomBanner());
    setState(std::nullopt);
    view.fixDisplay();

    // Nothing known to resume: only the new terminal.
    setState(AwaitingState::shellAfterAgent);
    ASSERT_TRUE(waitUntil([&] { return banner() && banner()->isVisible(); }));
    EXPECT_FALSE(banner()->findChild<QPushButton*>(QStringLiteral("resumeHereButton")));
    EXPECT_EQ(banner()->detail().text(), "Reopen it in a fresh terminal with one click.");
    auto* newTerminal = banner()->findChild<QPushButton*>(QStringLiteral("newTerminalButton"));
    newTerminal->click();
    ASSERT_TRUE(waitUntil([&] { return view.reconnectError().get().has_value(); }));
    EXPECT_EQ(*view.reconnectError().get(), notEnoughToRecover());
    // Resuming anyway without a conversation says so and starts nothing.
    const QString unknown = QStringLiteral("Don't know which supported conversation this tab was "
                                           "running. Use Reconnect to pick one.");
    TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
        co_await view.resumeAgentInPlace(ExternalTerminalLaunch::AutoAccount{});
    });
    ASSERT_TRUE(waitUntil([&] { return view.reconnectError().get() == unknown; }));
    EXPECT_FALSE(view.reconnectInFlight().get());
    startHeldReconnect([&] { newTerminal->click(); });
    EXPECT_FALSE(newTerminal->isEnabled());
    view.startReconnect();
    QTest::qWait(50);
    EXPECT_FALSE(view.reconnectError().get());
    // Its failure, however long, keeps to three lines.
    const QString failure =
        QString(QStringLiteral("Something went wrong on the server. ")).repeated(40);
    modelConnections->fail(failure);
    ASSERT_TRUE(waitUntil([&] { return !view.reconnectInFlight().get(); }));
    EXPECT_TRUE(newTerminal->isEnabled());
    ASSERT_TRUE(view.reconnectError().get());
    EXPECT_GE(view.reconnectError().get()->size(), failure.size());
    EXPECT_LE(banner()->detail().height(), EndedConversationBanner::maxErrorLines *
                                               banner()->detail().fontMetrics().lineSpacing());
    // A reconnect whose connection is cancelled clears the error and shows none.
    startHeldReconnect([&] { newTerminal->click(); });
    EXPECT_FALSE(view.reconnectError().get());
    modelConnections->cancel();
    ASSERT_TRUE(waitUntil([&] { return !view.reconnectInFlight().get(); }));
    EXPECT_FALSE(view.reconnectError().get());

    // A Claude conversation gets the account menu: healthy accounts with a
    // priority, in order.
    const auto rebuild = [&] {
        view.dismissReconnectBanner();
        EXPECT_TRUE(waitUntil([&] { return !view.bottomBanner(); }));
        // An agent running again brings it back once it leaves its shell.
        setState(AwaitingState::agentReady);
        setState(AwaitingState::shellAfterAgent);
        EXPECT_TRUE(waitUntil([&] { return view.bottomBanner() && settled(); }));
    };
    refer(ProviderSessionRef::claude(QStringLiteral("0f3c2a9e-1b2d-4c5e-8f70-9a1b2c3d4e5f"),
                                     std::nullopt));
    lookUpAccounts(testing::ScriptedReply::text(
        testing::accountToolReply({{"a@b", 2, "working", 0.5, "bob"},
                                   {"none@b", std::nullopt},
                                   {"first@b", 1},
                                   {"limited@b", 0, "rate_limited"}})));
    rebuild();
    EXPECT_EQ(banner()->detail().text(),
              "Pick the conversation back up right here, or reopen it in a fresh "
              "terminal.");
    QMenu* menu = banner()->resumeMenu();
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction* action : menu->actions())
        items.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(items, QStringList({"Any working account", "—", "first@b", "a@b [0.5x] — bob", "—",
                                  "Default account", "Refresh account list"}));
    ASSERT_TRUE(waitUntil([&] { return fadedIn(*banner()); }));
    testing::keepScreenshot(window.grab().toImage(), "pane-ended-conversation-banner");
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();

    // Codex gets a plain button.
    refer(ProviderSessionRef{AgentKind::codex,
                             QStringLiteral("019a2b3c-4d5e-6f70-8192-a3b4c5d6e7f8"), std::nullopt,
                             std::nullopt});
    rebuild();
    auto* const resume = banner()->findChild<QPushButton*>(QStringLiteral("resumeHereButton"));
    ASSERT_TRUE(resume);
    EXPECT_FALSE(resume->menu());

    // Hidden by the user until the agent comes back and exits again.
    banner()->findChild<QPushButton*>(QStringLiteral("bannerClose"))->click();
    ASSERT_TRUE(waitUntil([&] { return !view.bottomBanner(); }));
    setState(AwaitingState::agentBusy);
    setState(AwaitingState::shellAfterAgent);
    ASSERT_TRUE(waitUntil([&] { return view.bottomBanner() != nullptr; }));
}

// Once its fade has ended, the ended-conversation banner stands still: while a spinner draws in
// the rows under it, on the GPU path and on the QPainter path, it is painted no more (its faded-in
// opacity keeps the painted banner and lays it over the new rows).
TEST_F(TerminalPaneViewGuiTest, AShownBannerDoesNotRepaintOnceItsFadeEnds) {
    realBanners = true;
    holdStarts();
    TerminalPaneView& view = make();
    ASSERT_TRUE(waitUntil([&] { return view.surface()->isVisible(); }));
    setState(AwaitingState::shellAfterAgent);
    const auto banner = [&] { return window.findChild<EndedConversationBanner*>(); };
    ASSERT_TRUE(waitUntil([&] { return banner() && banner()->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return fadedIn(*banner()); }));
    QCoreApplication::processEvents();

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    };
    kestrix::TerminalView& terminal = view.surface()->terminalView();
    for (const bool gpu : {true, false}) {
        terminal.setUseGpu(gpu);
        QTest::qWait(100);
        PaintCounter counter;
        banner()->installEventFilter(&counter);
        for (QWidget* child : banner()->findChildren<QWidget*>())
            child->installEventFilter(&counter);
        QTimer spinner;
        int frame = 0;
        QObject::connect(&spinner, &QTimer::timeout, [&] {
            terminal.feed(std::string_view(++frame % 2 ? "\x1b[999;1H$ |" : "\x1b[999;1H$ -"));
        });
        spinner.start(50);
        ASSERT_TRUE(waitUntil([&] { return frame >= 20; }));
        EXPECT_EQ(counter.paints, 0) << "GPU " << gpu;
        banner()->removeEventFilter(&counter);
    }
}

// Keys typed into a quiet session, echoed in synchronized frames while the sampling lists the
// same sessions again, change only the terminal's text: the rest of the pane (its toolbar, its
// banner slot) and the terminal's scroller keep their pixels.
TEST_F(TerminalPaneViewGuiTest, TypingRepaintsOnlyTheTerminalsText) {
    holdStarts();
    TerminalPaneView& view = make();
    ASSERT_TRUE(waitUntil([&] { return view.surface()->isVisible(); }));
    kestrix::TerminalView& terminal = view.surface()->terminalView();
    terminal.feed(std::string_view("$ "));
    testing::PaintCount rest;
    for (QWidget* const widget : view.findChildren<QWidget*>())
        if (widget != view.surface() && !view.surface()->isAncestorOf(widget))
            widget->installEventFilter(&rest);
    testing::PaintCount scroller;
    terminal.scroller().installEventFilter(&scroller);
    ASSERT_TRUE(testing::paintsFallQuiet({&rest, &scroller}));

    for (const char key : std::string_view("ls -la")) {
        QTest::keyClick(&terminal, key);
        terminal.feed("\x1b[?2026h" + std::string(1, key) + "\x1b[?2026l");
        fixture.sessionDirectoryService().noteListing(paneServer, {});
        QTest::qWait(30);
    }
    EXPECT_EQ(rest.paints, 0);
    EXPECT_EQ(scroller.paints, 0);
}

// The hint names any socket's pane of its session on its server; hiding it in one pane clears the
// model's hint, so the session's other panes drop it on their next rebuild.
TEST_F(TerminalPaneViewGuiTest, MissingLauncherHintShowsForItsSessionAndHidesEverywhere) {
    realBanners = true;
    const QString command = QStringLiteral("kc next --fast");
    fixture.sessionCreationService().noteMissingLauncher(
        MissingLauncherHint{paneServer, QStringLiteral("work"), command});
    holdStarts();
    TerminalPaneView& view = make(QStringLiteral("kc"));
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("missingLauncherHint")); }));
    const QWidget& hint = *view.bottomBanner();
    EXPECT_EQ(hint.findChild<QLabel*>(QStringLiteral("bannerHeadline"))->text(),
              command + " isn't installed on this server yet");
    EXPECT_TRUE(hint.findChild<QLabel*>(QStringLiteral("bannerDetail"))
                    ->text()
                    .contains("Install " + command + " there once"));
    auto* const link = hint.findChild<QPushButton*>(QStringLiteral("installInstructionsLink"));
    EXPECT_EQ(link->toolTip(), "Open install instructions for " + command);
    link->click();
    EXPECT_EQ(helpLinks->opened, QList<QUrl>{HelpLinks::gettingStarted()});
    ASSERT_TRUE(waitUntil([&] { return fadedIn(hint); }));
    testing::keepScreenshot(window.grab().toImage(), "pane-missing-launcher-hint");
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();

    // A second pane of the same session, and a hint of another session left alone by hiding.
    QMainWindow otherWindow;
    WindowEventBus otherBus;
    WindowFocus otherFocus;
    TerminalPaneView::Seams otherSeams;
    otherSeams.dictation = dictation.environment();
    otherSeams.dictationHotkey = &hotkey;
    otherSeams.log = &fixture.log;
    otherSeams.sessionModel.log = &fixture.log;
    auto* const other = new TerminalPaneView({paneServer, QStringLiteral("work"), std::nullopt, {}},
                                             terminalPaneServicesOf(fixture), contributions,
                                             otherBus, otherFocus, std::move(otherSeams));
    otherWindow.setCentralWidget(other);
    ASSERT_TRUE(waitUntil([&] { return other->bottomBanner() != nullptr; }));

    hint.findChild<QPushButton*>(QStringLiteral("bannerClose"))->click();
    EXPECT_TRUE(view.missingLauncherHintDismissed().get());
    EXPECT_EQ(fixture.sessionCreationService().missingLauncherHint().get(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !view.bottomBanner() && !other->bottomBanner(); }));

    // Hidden in this pane for good; a pane of another server never shows it.
    fixture.sessionCreationService().noteMissingLauncher(
        MissingLauncherHint{paneServer, QStringLiteral("work"), command});
    ASSERT_TRUE(waitUntil([&] { return other->bottomBanner() != nullptr; }));
    EXPECT_FALSE(view.bottomBanner());
    fixture.sessionCreationService().noteMissingLauncher(
        MissingLauncherHint{QUuid::createUuid(), QStringLiteral("work"), command});
    ASSERT_TRUE(waitUntil([&] { return !other->bottomBanner(); }));
}

// Real key events from the X server into the focused terminal: the hidden image paste, the
// terminal's paste that takes an image and leaves text to the terminal, and the view's own find
// keys, which drive the pane's find bar and never open the view's.
TEST_F(TerminalPaneViewGuiTest, RealKeysReachTheImagePasteAndThePanesFindBar) {
    holdStarts();
    TerminalPaneView& view = make();
    ASSERT_TRUE(waitUntil([&] { return view.surface()->isVisible(); }));
    kestrix::TerminalView& terminal = view.surface()->terminalView();
    terminal.terminal().feed("needle one needle two\r\n");
    view.sessionModel().noteTerminalBufferChanged();
    const auto xdotool = [](const QStringList& arguments) {
        testing::runProgram(QStringLiteral("xdotool"), arguments);
    };
    const auto press = [&](const QString& keys) { xdotool({QStringLiteral("key"), keys}); };
    xdotool(
        {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window.winId())});
    terminal.setFocus();
    ASSERT_TRUE(waitUntil([&] { return terminal.hasFocus(); }));

    // Tab belongs to the program in the terminal; the menu key opens the terminal's menu.
    press(QStringLiteral("Tab"));
    press(QStringLiteral("Menu"));
    ASSERT_TRUE(waitUntil([&] { return view.terminalMenu().isVisible(); }));
    press(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !view.terminalMenu().isVisible() && terminal.hasFocus(); }));

    press(QStringLiteral("ctrl+shift+alt+v"));
    ASSERT_TRUE(waitUntil([&] { return imagePastes == 1; }));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    press(QStringLiteral("ctrl+shift+v"));
    ASSERT_TRUE(waitUntil([&] { return imagePastes == 2; }));
    QGuiApplication::clipboard()->setText(QStringLiteral("plain text"));
    press(QStringLiteral("ctrl+shift+v"));
    // Find Next with the bar closed opens it, after the text paste went to the terminal.
    press(QStringLiteral("ctrl+shift+g"));
    ASSERT_TRUE(waitUntil([&] { return view.findBar() && view.findBar()->field().hasFocus(); }));
    EXPECT_EQ(imagePastes, 2);

    TerminalFindBar& bar = *view.findBar();
    xdotool({QStringLiteral("type"), QStringLiteral("needle")});
    ASSERT_TRUE(waitUntil([&] { return bar.countLabel() == "1 of 2"; }));
    terminal.setFocus();
    ASSERT_TRUE(waitUntil([&] { return terminal.hasFocus(); }));
    press(QStringLiteral("ctrl+shift+g"));
    ASSERT_TRUE(waitUntil([&] { return bar.countLabel() == "2 of 2"; }));
    terminal.selection().select(0);
    press(QStringLiteral("ctrl+shift+e"));
    ASSERT_TRUE(waitUntil([&] { return bar.countLabel() == "1 of 1"; }));
    EXPECT_EQ(bar.field().text().trimmed(), "needle one needle two");
    EXPECT_TRUE(!terminal.findBar() || !terminal.findBar()->isVisible());

    bar.field().setFocus();
    ASSERT_TRUE(waitUntil([&] { return bar.field().hasFocus(); }));
    press(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !view.findBar(); }));
    EXPECT_FALSE(view.showingFind().get());
}

// The terminal's secondary-click menu reconnects the conversation, never while one runs.
TEST_F(TerminalPaneViewGuiTest, TerminalMenuReconnectsUnlessOneRuns) {
    holdModelConnections();
    TerminalPaneView& view = make();
    const QList<QAction*> items = view.terminalMenu().actions();
    ASSERT_EQ(items.size(), 1);
    QAction& reconnect = *items.front();
    EXPECT_EQ(reconnect.text(), "Reconnect this conversation in a new terminal");
    EXPECT_FALSE(reconnect.icon().isNull());
    EXPECT_EQ(view.surface()->terminalView().contextMenuPolicy(), Qt::CustomContextMenu);

    reconnect.trigger();
    ASSERT_TRUE(waitUntil([&] { return view.reconnectError().get() == notEnoughToRecover(); }));
    startHeldReconnect([&] { reconnect.trigger(); });
    EXPECT_TRUE(view.reconnectInFlight().get());
    EXPECT_FALSE(view.reconnectError().get());
    EXPECT_FALSE(reconnect.isEnabled());
    view.startReconnect();
    QTest::qWait(50);
    EXPECT_FALSE(view.reconnectError().get());
    modelConnections->fail(QStringLiteral("Connection refused"));
    ASSERT_TRUE(waitUntil([&] { return !view.reconnectInFlight().get(); }));
    EXPECT_TRUE(reconnect.isEnabled());
}

// The startup banner's account switch: the lookup's state while no account is known, the
// accounts in menu order with the unusable ones disabled, and a switch that brings no session
// up says so; the menu opens by keyboard.
TEST_F(TerminalPaneViewGuiTest, AccountSwitchMenuFollowsTheLookup) {
    holdModelConnections();
    TerminalPaneView& view = make();
    ASSERT_TRUE(waitUntil([&] { return shows("startupErrorBanner"); }));
    auto* const button = window.findChild<QPushButton*>("accountSwitchButton");
    ASSERT_TRUE(button && button->isVisible());
    EXPECT_EQ(button->text(), "Reconnect on another account…");
    QMenu& menu = *button->menu();
    const auto rows = [&] {
        view.fillAccountSwitchMenu(menu);
        QStringList texts;
        for (QAction* action : menu.actions())
            texts.append(action->isSeparator() ? QStringLiteral("—")
                         : action->isEnabled() ? action->text()
                                               : "(" + action->text() + ")");
        return texts;
    };
    EXPECT_EQ(rows(), QStringList({"Look up available accounts"}));
    // A lookup waiting for the tool's answer.
    const auto holdLookup = [&] {
        accountTool.hold = [](const QString&) { return true; };
        startAccountLookup();
        EXPECT_TRUE(waitUntil([&] { return accountTool.sent("kctoken") > 0; }));
    };
    holdLookup();
    EXPECT_EQ(rows(), QStringList({"(Looking up accounts…)"}));
    accountTool.release();
    ASSERT_TRUE(waitUntil([&] { return !lookingUpAccounts; }));
    // A tool that lists nothing, a server out of reach, and one refusing the key.
    const std::pair<testing::ScriptedReply, QString> outcomes[] = {
        {testing::ScriptedReply::text(testing::accountToolReply({})),
         "(No Claude accounts found on this server)"},
        {testing::ScriptedReply::error(SSHError::unreachable("box", 22, "Connection refused")),
         "(Couldn't reach the server to look up accounts)"},
        {testing::ScriptedReply::error(SSHError::authenticationFailed("Permission denied")),
         "(The server refused this device's key — re-install it on the server)"}};
    for (const auto& [answer, line] : outcomes) {
        lookUpAccounts(answer);
        EXPECT_EQ(rows(), QStringList({line, "Look up available accounts"}));
    }

    lookUpAccounts(testing::ScriptedReply::text(
        testing::accountToolReply({{"a@b", 2, "working", 0.5, "bob"},
                                   {"none@b", std::nullopt},
                                   {"first@b", 1},
                                   {"limited@b", 0, "rate_limited"}})));
    const QStringList listed{"(limited@b)", "first@b", "a@b [0.5x] — bob",
                             "none@b",      "—",       "Refresh account list"};
    EXPECT_EQ(rows(), listed);
    // A list already known keeps its rows while a lookup runs.
    holdLookup();
    EXPECT_EQ(rows(), listed);
    accountTool.release();
    ASSERT_TRUE(waitUntil([&] { return !lookingUpAccounts; }));

    QTimer::singleShot(300, &window, [&] {
        EXPECT_TRUE(menu.isVisible());
        testing::keepScreenshot(window.screen()->grabWindow(0).toImage(),
                                "pane-account-switch-menu");
        menu.hide();
    });
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);

    // A second switch while one runs returns at once: the first waits at its connection to the
    // server, known for it alone; the second would fail at once on the unknown server.
    knowPaneServer();
    view.performReconnectUsingAccount(QStringLiteral("first@b"));
    saveServers(fixture.savedServersService(), {});
    view.performReconnectUsingAccount(QStringLiteral("first@b"));
    QTest::qWait(50);
    EXPECT_TRUE(view.accountSwitchInFlight().get());
    EXPECT_FALSE(view.accountSwitchError().get());
    EXPECT_FALSE(button->isVisible());
    testing::keepScreenshot(window.grab().toImage(), "pane-account-switch-running");
    modelConnections->fail(QStringLiteral("Connection refused"));
    ASSERT_TRUE(waitUntil([&] { return !view.accountSwitchInFlight().get(); }));

    view.performReconnectUsingAccount(QStringLiteral("first@b"));
    ASSERT_TRUE(waitUntil([&] { return !view.accountSwitchInFlight().get(); }));
    EXPECT_EQ(view.accountSwitchError().get(),
              "Couldn't start a session on first@b. It may be at its limit or unreachable — try "
              "another account.");
    ASSERT_TRUE(waitUntil([&] {
        return view.startupErrorBanner().content().accountSwitchError ==
               view.accountSwitchError().get();
    }));
    testing::keepScreenshot(window.grab().toImage(), "pane-account-switch-error");
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
}

// Steering goes through the model: a menu number alone when there is one, the text otherwise;
// a failed Send keeps the suggestion with the table's words, a failed automatic send puts it
// back on the banner, and a Send during another does nothing.
TEST_F(TerminalPaneViewGuiTest, SteeringDeliveryReportsOnTheBanner) {
    holdModelConnections();
    TerminalPaneView& view = make();
    const QString key =
        PerSessionSteeringConfig::storageKey(paneServer, std::nullopt, QStringLiteral("work"));
    const auto suggest = [&](SteeringSuggestion suggestion) {
        fixture.steeringAsking().restageSteeringSuggestion(suggestion, paneServer, "work",
                                                           std::nullopt);
    };
    SteeringSuggestion choice;
    choice.text = QStringLiteral("yes, go on");
    choice.selectionNumber = 2;
    suggest(choice);
    testing::runTask(view.deliverSteeringSuggestion(choice));
    EXPECT_EQ(view.steeringSendError().get(),
              "Couldn’t send that choice — it’s still here to try again.");
    EXPECT_TRUE(fixture.steering().steeringSuggestions().get().contains(key));
    EXPECT_FALSE(view.steeringSendInFlight().get());

    SteeringSuggestion reply;
    reply.text = QStringLiteral("run the tests");
    testing::runTask(view.deliverSteeringSuggestion(reply));
    EXPECT_EQ(view.steeringSendError().get(),
              "Couldn’t reach this session — check your connection and try again.");
    // Nothing to send: the old error goes, the suggestion stays.
    testing::runTask(view.deliverSteeringSuggestion(SteeringSuggestion()));
    EXPECT_FALSE(view.steeringSendError().get());
    EXPECT_TRUE(fixture.steering().steeringSuggestions().get().contains(key));

    // The server known, a Send waits at its connection; another meanwhile returns at once.
    knowPaneServer();
    TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
        co_await view.deliverSteeringSuggestion(reply);
    });
    EXPECT_TRUE(view.steeringSendInFlight().get());
    const auto returned = std::make_shared<bool>(false);
    TaskHandle::start([&view, reply, returned](CancellationToken) -> QCoro::Task<void> {
        co_await view.deliverSteeringSuggestion(reply);
        *returned = true;
    });
    EXPECT_TRUE(*returned);
    EXPECT_TRUE(view.steeringSendInFlight().get());
    EXPECT_EQ(modelConnections->connects(), 1);
    modelConnections->fail(QStringLiteral("Connection refused"));
    ASSERT_TRUE(waitUntil([&] { return !view.steeringSendInFlight().get(); }));
    saveServers(fixture.savedServersService(), {});
    testing::runTask(view.deliverSteeringSuggestion(SteeringSuggestion()));

    // An automatic request is taken at the map's next change, and its failure comes back as a
    // suggestion without an error text.
    fixture.steeringAsking().dismissSteeringSuggestion(paneServer, "work", std::nullopt);
    fixture.gateway.signIn();
    fixture.steeringAsking().replaceSteeringPrompts({SteeringPrompt::seedBuiltIn()});
    const auto steersItself = [&](const QString& session) {
        fixture.steeringAsking().updateSteeringConfig({paneServer,
                                                       std::nullopt,
                                                       session,
                                                       SteeringMode::autoSteer,
                                                       SteeringPrompt::seedBuiltIn().id,
                                                       {},
                                                       {}});
        testing::settleAtDecision(fixture.steeringService(), fixture.now,
                                  {paneServer, session, std::nullopt}, QStringLiteral("Go on?"));
    };
    steersItself(QStringLiteral("work"));
    ASSERT_TRUE(waitUntil([&] {
        return fixture.steering().autoSubmitRequests().get().isEmpty() &&
               fixture.steering().steeringSuggestions().get().value(key).text == reply.text;
    }));
    EXPECT_FALSE(view.steeringSendError().get());
    // Another session's request stays where it is.
    const QString other =
        PerSessionSteeringConfig::storageKey(paneServer, std::nullopt, QStringLiteral("other"));
    steersItself(QStringLiteral("other"));
    ASSERT_TRUE(
        waitUntil([&] { return fixture.steering().autoSubmitRequests().get().contains(other); }));
    QTest::qWait(50);
    EXPECT_TRUE(fixture.steering().autoSubmitRequests().get().contains(other));
}

// Pastes and drops end in the toast: the clipboard without an image, a drop without a file; a
// newer status replaces an older one, whose timer then leaves it alone.
TEST_F(TerminalPaneViewGuiTest, PasteAndDropStatusesShowInTheToast) {
    holdStarts();
    make();
    ASSERT_TRUE(waitUntil([&] { return pane->surface()->isVisible(); }));

    QGuiApplication::clipboard()->setText(QStringLiteral("just words"));
    pane->pasteClipboardImageToRemote();
    ASSERT_TRUE(waitUntil([&] { return pane->pasteToast()->isVisible(); }));
    EXPECT_EQ(pane->pasteToast()->text(), "There's no image on the clipboard right now.");
    // It fades in on a see-through material, as the pane's banners do.
    const auto opacity = [&] {
        const auto* const effect =
            qobject_cast<QGraphicsOpacityEffect*>(pane->pasteToast()->graphicsEffect());
        return effect ? effect->opacity() : -1.0;
    };
    EXPECT_GE(opacity(), 0.0) << "no fade";
    EXPECT_TRUE(waitUntil([&] { return opacity() == 1.0; }));
    EXPECT_TRUE(pane->pasteToast()->styleSheet().contains("background: #be")) << "not translucent";
    testing::keepScreenshot(window.grab().toImage(), "pane-paste-toast");
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    ASSERT_EQ(toastTimers.size(), 1);
    toastTimers[0]();
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane->pasteToast()->isHidden()) << "it fades out before it goes";
    EXPECT_NE(pane->pasteToast()->findChild<QPropertyAnimation*>(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return pane->pasteToast()->isHidden(); }));

    QMimeData text;
    text.setText(QStringLiteral("dragged words"));
    pane->uploadDroppedFiles(DroppedFileLoader::droppedItems(text));
    ASSERT_TRUE(waitUntil(
        [&] { return pane->pasteStatus().get() == "The dropped item didn't include a file."; }));
    ASSERT_EQ(toastTimers.size(), 2);
    toastTimers[0]();
    EXPECT_EQ(pane->pasteStatus().get(), "The dropped item didn't include a file.");
    toastTimers[1]();
    EXPECT_FALSE(pane->pasteStatus().get());
    ASSERT_TRUE(waitUntil([&] { return pane->pasteToast()->isHidden(); }));
}

// The session opens in the user's terminal: none without its server, through skcr for a Claude
// conversation on a named server. The stand-in skcr on the path logs its arguments.
TEST_F(TerminalPaneViewGuiTest, OpeningInTheUsersTerminal) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    ASSERT_TRUE(
        testing::writeLoggingTerminal(home.filePath("terminal"), home.filePath("terminal.log")));
    qputenv("TERMINAL", home.filePath("terminal").toUtf8());
    ASSERT_TRUE(QDir(home.path()).mkdir("bin"));
    ASSERT_TRUE(testing::writeExecutableScript(home.filePath("bin/skcr"),
                                               "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" +
                                                   home.filePath("skcr.log").toUtf8() + "\"\n"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", home.filePath("bin").toUtf8() + ':' + path);
    const auto scripts = [] {
        return QDir(TerminalAppLauncher::scriptFolder()).entryList(QDir::Files);
    };
    const auto read = [&](const QString& name) {
        QFile file(home.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    TerminalPaneView& view = make();
    view.openInExternalTerminal();
    EXPECT_EQ(view.pasteStatus().get(),
              QStringLiteral("Couldn't find the server for this terminal."));
    EXPECT_TRUE(scripts().isEmpty());

    Server server;
    server.id = paneServer;
    server.displayName = QStringLiteral("Build box");
    server.hostname = QStringLiteral("127.0.0.1");
    server.username = QStringLiteral("dev");
    saveServers(fixture.savedServersService(), {server});
    refer(ProviderSessionRef::claude(QStringLiteral("conv-7"), std::nullopt));
    view.openInExternalTerminal();
    EXPECT_TRUE(waitUntil([&] { return read("skcr.log") == "Build box\nconv-7\n"; }))
        << read("skcr.log").toStdString();
    EXPECT_TRUE(scripts().isEmpty());
    qputenv("PATH", path);
    qunsetenv("TERMINAL");
    qunsetenv("XDG_CACHE_HOME");
}

} // namespace
} // namespace pelicarte
