#include "PaneTestSupport.h"

#include "PelicarteKit/attachments/PrivateTempFolder.h"
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/dictation/DictationHarness.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/model/AppModelDependencies.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/pane/StartupErrorBanner.h"
#include "PelicarteKit/screens/pane/TerminalDictationHotkey.h"
#include "PelicarteKit/screens/pane/TerminalPaneOverflowMenu.h"
#include "PelicarteKit/screens/pane/TerminalPaneToolbar.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/screens/pane/TerminalSurface.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "support/OnboardingScreenshots.h"

#include "Kestrix/view/TerminalView.h"

#include "PelicarteCore/persistence/SecretStore.h"

#include "support/FollowedClock.h"
#include "support/FreezableTcpRelay.h"
#include "support/LoopbackConnectionFactory.h"
#include "support/SecretServiceBus.h"
#include "support/SuiteWindowManager.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"
#include "support/model/SleepingBy.h"
#include "support/model/WindowedModelOverSshd.h"

#include <QClipboard>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

const QString paneLivePasswordAccount = QStringLiteral("pane-view-password");

// Panes in a main window over the loopback sshd and its tmux, on a model with in-memory stores;
// the owner's answers to the credential gate come from the test.
class TerminalPaneViewLive : public testing::WindowedModelOverSshd {
protected:
    void SetUp() override {
        ModelOverSshd::SetUp();
        box.displayName = QStringLiteral("Loop");
    }
    void TearDown() override {
        delete pane;
        ModelOverSshd::TearDown();
    }

    void makeModel(const Server& saved) {
        fixture.ownerAuthorization = [this](QString reason) -> QCoro::Task<bool> {
            reasons.append(reason);
            co_return confirms;
        };
        ModelOverSshd::makeModel({saved});
        server = saved;
    }

    // The key user's server on the sshd.
    Server keyServer() const { return box; }

    TerminalPaneView& show(const QString& sessionName) {
        TerminalPaneView::Seams seams;
        seams.dismiss = [this] { ++dismissals; };
        seams.dictationHotkey = &hotkey;
        seams.dictation = dictation.environment();
        seams.log = &fixture.log;
        seams.sessionModel.log = &fixture.log;
        seams.sessionModel.tmuxTiming = TmuxService::Timing{50ms, 10000ms, 20ms, {}};
        seams.appStoreBuild = storeBuild;
        seams.uploadTools = uploadTools;
        seams.clock = clock;
        seams.sessionModel.connectionFactoryProvider = paneConnections;
        // The reattach loop's back-off, shortened to keep the test quick.
        seams.sessionModel.sleep = testing::sleepingBy(
            [wait = backoff](std::chrono::nanoseconds, CancellationToken cancellation) {
                return cancellableSleep(wait, std::move(cancellation));
            });
        pane = new TerminalPaneView({server.id, sessionName, std::nullopt, std::nullopt},
                                    terminalPaneServicesOf(fixture), contributions, bus, focus,
                                    std::move(seams));
        window.setCentralWidget(pane);
        window.resize(720, 420);
        EXPECT_TRUE(testing::SuiteWindowManager::showExposed(window));
        return *pane;
    }

    static QByteArray tmux(const QString& command) { return sshd->runAsKeyUser(command); }
    static QString target(const QString& name) { return quoted("=" + name); }
    bool listed(const QString& name) const {
        for (const TmuxSession& session :
             fixture.sessionDirectory().sessionsByServerId().get().value(server.id))
            if (session.name == name)
                return true;
        return false;
    }

    // The name these tests give the fixture's sshd.
    static inline testing::SshServer*& sshd = SshServerSuite::server;
    // The pane's server, the model's only one.
    Server server;
    QStringList reasons;
    bool confirms = true;
    // Nothing of other features in the pane.
    const PaneContributions contributions;
    WindowEventBus bus;
    WindowFocus focus;
    // Made before the window: its pane uses them until the window, going first, hides it.
    testing::DictationHarness dictation;
    const std::shared_ptr<DefaultsStore> hotkeyDefaults =
        DefaultsStore::inFile(fixture.standardPath() + QStringLiteral(".hotkey"));
    TerminalDictationHotkey hotkey{*hotkeyDefaults, *hotkeyDefaults, nullptr};
    QMainWindow window;
    TerminalPaneView* pane = nullptr;
    int dismissals = 0;
    // Uploads take the live connection's route when set.
    std::optional<bool> storeBuild;
    RemoteFileUpload::SystemTools uploadTools;
    std::reference_wrapper<const Clock> clock{SystemClock::shared()};
    const QDateTime uploadTime{QDate(2025, 1, 2), QTime(3, 4, 5)};
    const testing::FollowedClock uploadClock{uploadTime};
    std::chrono::milliseconds backoff = 20ms;
    // The pane's own connections; the model's factory (in-process SSH) when none.
    std::shared_ptr<SSHConnectionFactoryProviding> paneConnections;
};

// Leaving the pane closes its channel (tmux's client goes) and leaves the session running.
TEST_F(TerminalPaneViewLive, DisappearanceClosesTheChannelAndKeepsTheSession) {
    newSession(QStringLiteral("work"));
    makeModel(keyServer());
    TerminalPaneView& view = show(QStringLiteral("work"));
    ASSERT_TRUE(waitUntil([&] { return attachedClients("work") == 1; }, 20000))
        << view.sessionModel().startupError().get().value_or(QString()).toStdString();
    EXPECT_TRUE(view.surface()->isVisible());

    view.disappear();
    EXPECT_FALSE(view.sessionModel().channel());
    ASSERT_TRUE(waitUntil([&] { return attachedClients("work") == 0; }));
    EXPECT_TRUE(exists("work"));
    EXPECT_EQ(dismissals, 0);
}

// Dictated text is typed into the session as it is: the words stand on the prompt, unrun.
TEST_F(TerminalPaneViewLive, DictatedTextReachesTmuxWithoutAReturn) {
    newSession(QStringLiteral("work"));
    makeModel(keyServer());
    TerminalPaneView& view = show(QStringLiteral("work"));
    ASSERT_TRUE(waitUntil([&] { return attachedClients("work") == 1; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return view.sessionModel().channel() != nullptr; }));
    view.toggleDictation();
    ASSERT_TRUE(view.dictation().isRecording().get());
    dictation.recognizer().say("echo dictated words");
    dictation.speak(0.3f, 0.2);
    dictation.speak(0.0f, 1);
    const auto screen = [] {
        return QString::fromUtf8(tmux("tmux capture-pane -p -t " + quoted("=work:")));
    };
    ASSERT_TRUE(waitUntil([&] { return screen().contains("echo dictated words"); }))
        << screen().toStdString();
    QThread::msleep(500);
    EXPECT_EQ(screen().count("dictated words"), 1) << screen().toStdString();
}

// A saved prompt from the toolbar is typed as stored: it stands on the prompt, unrun.
TEST_F(TerminalPaneViewLive, ASavedPromptIsTypedExactlyWithoutAReturn) {
    newSession(QStringLiteral("work"));
    makeModel(keyServer());
    TerminalPaneView& view = show(QStringLiteral("work"));
    ASSERT_TRUE(waitUntil([&] { return attachedClients("work") == 1; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return view.sessionModel().channel() != nullptr; }));
    CannedPrompt prompt;
    prompt.id = QUuid::createUuid();
    prompt.label = QStringLiteral("Sum");
    prompt.body = QStringLiteral("echo saved-$((6*7))");
    fixture.curationAsking().replaceCannedPrompts({prompt});
    testing::SampledValues(fixture.statusSamplingService())
        .states({{view.stateKey(), AwaitingState::agentReady}});
    QMenu& prompts = view.toolbar().promptsMenu();
    Q_EMIT prompts.aboutToShow();
    prompts.actions().first()->trigger();
    const auto screen = [] {
        return QString::fromUtf8(tmux("tmux capture-pane -p -t " + quoted("=work:")));
    };
    ASSERT_TRUE(waitUntil([&] { return screen().contains("echo saved-$((6*7))"); }))
        << screen().toStdString();
    QThread::msleep(500);
    EXPECT_FALSE(screen().contains("saved-42")) << screen().toStdString();
}

// "Close window; leave running" detaches, closes the pane and leaves the session on the server.
TEST_F(TerminalPaneViewLive, CloseLeavingRunningKeepsTheSession) {
    newSession(QStringLiteral("work"));
    makeModel(keyServer());
    TerminalPaneView& view = show(QStringLiteral("work"));
    ASSERT_TRUE(waitUntil([&] { return attachedClients("work") == 1; }, 20000));
    TerminalPaneOverflowMenu& menu = view.toolbar().overflowMenu();
    menu.rebuild();
    ASSERT_EQ(menu.actions().last()->text(), "Close window; leave running");
    menu.actions().last()->trigger();
    ASSERT_TRUE(waitUntil([&] { return dismissals == 1; }, 20000));
    EXPECT_TRUE(waitUntil([&] { return attachedClients("work") == 0; }));
    EXPECT_TRUE(exists("work"));
}

// In the store build a pasted image and dropped files go over the pane's own connection into
// one private folder on the server; their paths are typed with a trailing blank and no Return.
// Three files handed out in one second get png, bin and png with the counter 2.
TEST_F(TerminalPaneViewLive, PastedAndDroppedFilesReachAPrivateFolderAndThePrompt) {
    newSession(QStringLiteral("work"));
    makeModel(keyServer());
    storeBuild = true;
    clock = uploadClock;
    TerminalPaneView& view = show(QStringLiteral("work"));
    ASSERT_TRUE(waitUntil([&] { return attachedClients("work") == 1; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return view.sessionModel().channel() != nullptr; }));
    ASSERT_TRUE(view.sessionModel().liveConnection());
    const auto screen = [] {
        return QString::fromUtf8(tmux("tmux capture-pane -p -J -N -t " + quoted("=work:")));
    };

    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(image);
    view.pasteClipboardImageToRemote();
    ASSERT_TRUE(waitUntil([&] { return view.pasteStatus().get().has_value(); }, 20000));
    const QString status = *view.pasteStatus().get();
    ASSERT_TRUE(status.startsWith("Pasted to /tmp/pelicarte-upload.")) << status.toStdString();
    const QString pasted = status.mid(QStringLiteral("Pasted to ").size());
    EXPECT_TRUE(pasted.endsWith("/20250102_030405.png"));
    const QString folder = pasted.section('/', 0, -2);
    EXPECT_EQ(tmux("stat -c %a " + folder).trimmed(), "700");
    EXPECT_EQ(tmux("stat -c %a " + pasted).trimmed(), "600");
    EXPECT_EQ(tmux("head -c 4 " + pasted).mid(1), "PNG");
    ASSERT_TRUE(waitUntil([&] { return screen().contains(pasted + " "); }))
        << screen().toStdString();

    QTemporaryDir dropped;
    QList<QUrl> items;
    for (const QString& name : QStringList{"a.png", "notes", "b.png"}) {
        QFile file(dropped.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
        items.append(QUrl::fromLocalFile(file.fileName()));
    }
    view.uploadDroppedFiles(items);
    ASSERT_TRUE(waitUntil([&] { return view.pasteStatus().get() == "Uploaded 3 files"; }, 20000))
        << view.pasteStatus().get().value_or("(none)").toStdString();
    const QString typed = folder + "/20250102_030405_2.png " + folder + "/20250102_030405.bin " +
                          folder + "/20250102_030405_3.png ";
    ASSERT_TRUE(waitUntil([&] { return screen().contains(typed); })) << screen().toStdString();
    EXPECT_EQ(tmux("cat " + folder + "/20250102_030405.bin"), "notes");
    // Nothing pressed Return: the paths stand unrun on the prompt.
    EXPECT_FALSE(screen().contains("No such file"));
    // The local copies are gone once uploaded.
    const QDir staging(PrivateTempFolder::path(QStringLiteral("Pelicarte-drop")));
    EXPECT_TRUE(staging.isEmpty());
    EXPECT_EQ(QFileInfo(staging.path()).permissions() & 0x0077, 0);
}

// A pane closed while its paste makes the remote folder does nothing more once the folder comes:
// no copy starts and the staged image goes.
TEST_F(TerminalPaneViewLive, APaneClosedWhileAPasteMakesItsFolderCopiesNothing) {
    // The system tools copy only to a host of the SSH config.
    Server aliased = keyServer();
    aliased.authMethod = ServerAuthMethod::systemSSHConfig(QStringLiteral("loop"));
    makeModel(aliased);
    storeBuild = false;
    QTemporaryDir tools;
    const auto script = [&](const QString& name, const QString& body) {
        QFile file(tools.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body.toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        return file.fileName();
    };
    const QString marks = tools.path() + QLatin1Char('/');
    uploadTools.ssh = script("ssh", "touch " + marks + "asked\nwhile [ ! -e " + marks +
                                        "answer ]; do sleep 0.05; done\n"
                                        "echo /tmp/pelicarte-upload.AbCdEf1234\n");
    uploadTools.scp = script("scp", "touch " + marks + "copied\n");
    TerminalPaneView& view = show(QStringLiteral("gone"));

    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    const QDir staging(PrivateTempFolder::path(QStringLiteral("Pelicarte-paste")));
    const QStringList earlier = staging.entryList(QDir::Files);
    view.pasteClipboardImageToRemote();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(marks + "asked"); }, 20000))
        << view.pasteStatus().get().value_or("(none)").toStdString();
    QStringList staged = staging.entryList(QDir::Files);
    for (const QString& name : earlier)
        staged.removeAll(name);
    ASSERT_EQ(staged.size(), 1);
    delete pane;
    pane = nullptr;
    QFile answer(marks + "answer");
    ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(waitUntil([&] { return !staging.exists(staged[0]); }, 20000));
    EXPECT_FALSE(QFile::exists(marks + "copied"));
}

// An ended connection checks the session on the server: a killed one is pruned from the model's
// list and the pane leaves; a live one stays, and so does its pane (its end is a scripted
// channel's clean detach).
TEST_F(TerminalPaneViewLive, AnEndedConnectionDismissesOnlyForAKilledSession) {
    newSession(QStringLiteral("gone"));
    newSession(QStringLiteral("live"));
    makeModel(keyServer());
    QList<TmuxSession> roster(2);
    roster[0].name = QStringLiteral("gone");
    roster[1].name = QStringLiteral("live");
    pelicarte::testing::listSessions(fixture.sessionDirectoryService(), {{server.id, roster}});

    TerminalPaneView& live = show(QStringLiteral("live"));
    ASSERT_TRUE(waitUntil([&] { return attachedClients("live") == 1; }, 20000));
    const auto ended = std::make_shared<testing::ScriptedChannel>();
    ended->push("bye");
    ended->end(TerminalCloseReason::cleanDetach);
    live.sessionModel().pumpOutput(ended);
    ASSERT_TRUE(waitUntil([&] { return live.sessionModel().connectionEnded().get(); }, 20000));
    // The check found the session alive: the list still has it, the pane is not dismissed.
    QTest::qWait(2000);
    EXPECT_EQ(dismissals, 0);
    EXPECT_TRUE(listed(QStringLiteral("live")));
    delete pane;
    pane = nullptr;

    TerminalPaneView& gone = show(QStringLiteral("gone"));
    ASSERT_TRUE(waitUntil([&] { return attachedClients("gone") == 1; }, 20000));
    tmux("tmux kill-session -t " + target("gone"));
    ASSERT_TRUE(waitUntil([&] { return dismissals == 1; }, 30000));
    EXPECT_TRUE(gone.sessionModel().connectionEnded().get());
    EXPECT_FALSE(listed(QStringLiteral("gone")));
    EXPECT_TRUE(listed(QStringLiteral("live")));
}

TEST_F(TerminalPaneViewLive, AStatusSweepThatReachesTheServerEndsTheReconnectWait) {
    testing::FreezableTcpRelay relay(sshd->host(), sshd->port());
    newSession(QStringLiteral("back"));
    Server saved = keyServer();
    saved.port = relay.port();
    makeModel(saved);
    backoff = std::chrono::hours(1);
    TerminalPaneView& view = show(QStringLiteral("back"));
    ASSERT_TRUE(waitUntil([&] { return attachedClients("back") == 1; }, 20000));
    relay.cut();
    ASSERT_TRUE(waitUntil([&] { return view.sessionModel().reconnectLoopActive().get(); }, 20000));
    // The loop starts a turn after it is marked active; the sweep must find it in its wait.
    ASSERT_TRUE(waitUntil(
        [&] {
            return view.sessionModel().channelWarning().get() ==
                   QStringLiteral("Reconnecting to the server\u2026");
        },
        20000));

    fixture.statusSamplingService().noteSweepSucceeded(server.id, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(waitUntil([&] { return !view.sessionModel().reconnectLoopActive().get(); }, 20000));
    EXPECT_TRUE(waitUntil([&] { return attachedClients("back") == 1; }, 20000));
    EXPECT_EQ(view.sessionModel().channelWarning().get(), std::nullopt);
}

// A password server whose password is in a real Secret Service.
class TerminalPaneViewGate : public TerminalPaneViewLive {
protected:
    static void SetUpTestSuite() {
        testing::SshServer::ensurePasswordAccount();
        TerminalPaneViewLive::SetUpTestSuite();
        sshd->runAsPasswordUser(QStringLiteral("tmux new-session -d -s gate"));
    }

    void SetUp() override {
        TerminalPaneViewLive::SetUp();
        fixture.dependencies.secretStore = std::make_shared<SecretStore>();
        makeModel(passwordServer(QStringLiteral("Loop"), paneLivePasswordAccount));
    }

    testing::SecretServiceBus secrets;
};

// The pane asks the owner once per start; a refusal shows the sentence with "Try again", and the
// confirmed retry connects.
TEST_F(TerminalPaneViewGate, ARefusedGateShowsWhyAndTheConfirmedRetryConnects) {
    confirms = false;
    TerminalPaneView& view = show(QStringLiteral("gate"));
    ASSERT_TRUE(waitUntil([&] { return view.startupErrorBanner().isVisible(); }, 20000));
    EXPECT_EQ(reasons, QStringList{"Connect to Loop using this saved server login."});
    EXPECT_TRUE(view.startupErrorBanner().content().message.contains(
        QLatin1String("That wasn't confirmed, so Pelicarte did not connect.")))
        << view.startupErrorBanner().content().message.toStdString();
    EXPECT_FALSE(view.sessionModel().channel());
    // A refusal tried no login: no failure category, so the banner keeps the default symbol.
    EXPECT_FALSE(view.startupErrorBanner().content().category);
    testing::keepScreenshot(window.grab().toImage(), "pane-gate-refused");

    confirms = true;
    auto* const retry = window.findChild<QPushButton*>("startupErrorRetry");
    ASSERT_TRUE(retry);
    retry->setFocus();
    QTest::keyClick(retry, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return view.sessionModel().channel() != nullptr; }, 20000))
        << view.sessionModel().startupError().get().value_or(QString()).toStdString();
    ASSERT_TRUE(waitUntil([&] { return view.surface()->isVisible(); }));
    EXPECT_EQ(reasons.size(), 2);
    EXPECT_FALSE(view.startupErrorBanner().isVisible());
}

// A confirmed login the server refuses is an authentication failure, with its own symbol.
TEST_F(TerminalPaneViewGate, AWrongPasswordShowsTheAuthenticationSymbol) {
    fixture.dependencies.secretStore->save(QByteArrayLiteral("not-the-password"),
                                           paneLivePasswordAccount);
    TerminalPaneView& view = show(QStringLiteral("gate"));
    ASSERT_TRUE(waitUntil([&] { return view.startupErrorBanner().isVisible(); }, 30000));
    const StartupErrorBanner::Content& shown = view.startupErrorBanner().content();
    EXPECT_EQ(shown.category, ConnectionFailureCategory::authenticationFailed)
        << shown.message.toStdString();
    EXPECT_EQ(StartupErrorBanner::iconName(shown.category), "key.slash");
    EXPECT_EQ(reasons.size(), 1);
    testing::keepScreenshot(window.grab().toImage(), "pane-authentication-failed");
}

// When the shown session ends, its shell exiting or the session killed on the server, the terminal
// ends with tmux's client and the pane goes, over either transport; what the login shell showed
// before tmux, the typed attach among it, never reaches the pane.
// A session that ends (killed, or its shell exited) says so at once, with no reconnect shown on
// the way, and the pane goes; over either transport.
TEST_F(TerminalPaneViewLive, TheEndOfTheSessionEndsThePane) {
    makeModel(keyServer());
    for (const bool systemSsh : {false, true}) {
        for (const bool killed : {true, false}) {
            SCOPED_TRACE((systemSsh ? "system ssh, " : "in-process ssh, ") +
                         std::string(killed ? "killed" : "exit typed"));
            newSession(QStringLiteral("ends"));
            QList<TmuxSession> roster(1);
            roster[0].name = QStringLiteral("ends");
            pelicarte::testing::listSessions(fixture.sessionDirectoryService(),
                                             {{server.id, roster}});
            paneConnections =
                systemSsh ? std::make_shared<testing::LoopbackConnectionFactory>(*sshd) : nullptr;
            dismissals = 0;
            TerminalPaneView& view = show(QStringLiteral("ends"));
            QStringList warnings;
            view.sessionModel().channelWarning().subscribe(
                &view, [&warnings](const std::optional<QString>& warning) {
                    if (warning)
                        warnings << *warning;
                });
            kestrix::TerminalView& terminal = view.surface()->terminalView();
            ASSERT_TRUE(waitUntil([&] { return terminal.isVisible(); }));
            ASSERT_TRUE(waitUntil([&] { return attachedClients("ends") == 1; }, 20000));
            ASSERT_TRUE(waitUntil([] {
                return !tmux("tmux capture-pane -p -t " + quoted("=ends:")).trimmed().isEmpty();
            }));
            if (killed) {
                tmux("tmux kill-session -t " + target("ends"));
            } else {
                QTest::keyClicks(&terminal, QStringLiteral("exit"));
                QTest::keyClick(&terminal, Qt::Key_Return);
            }
            ASSERT_TRUE(waitUntil([&] { return dismissals == 1; }, 30000))
                << testing::terminalText(terminal.terminal()).toStdString();
            EXPECT_TRUE(view.sessionModel().connectionEnded().get());
            EXPECT_FALSE(listed(QStringLiteral("ends")));
            EXPECT_EQ(view.sessionModel().startupError().get(),
                      QStringLiteral("The session \u201cends\u201d isn't running on the server "
                                     "anymore."));
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(" / ").toStdString();
            if (!systemSsh && killed) {
                QTest::qWait(100);
                testing::keepScreenshot(window.grab().toImage(), "pane-session-ended");
            }
            const QString text = testing::terminalText(terminal.terminal());
            EXPECT_FALSE(text.contains("pelicarte_attach_session")) << text.toStdString();
            EXPECT_FALSE(text.contains("COLORTERM")) << text.toStdString();
            delete pane;
            pane = nullptr;
        }
    }
}

// Keys typed from the moment the pane shows reach the session, all of them, in order and as typed
// (Return a carriage return, as an agent's prompt reads it), over either transport: the session
// runs a cat on a raw terminal that keeps what it is given.
TEST_F(TerminalPaneViewLive, KeysTypedFromTheClickOnReachTheSessionInOrder) {
    makeModel(keyServer());
    for (const bool systemSsh : {false, true}) {
        SCOPED_TRACE(systemSsh ? "system ssh" : "in-process ssh");
        tmux("rm -f typed.txt; tmux new-session -d -x 80 -y 24 -s keys "
             "'stty raw -echo; cat > typed.txt'");
        paneConnections =
            systemSsh ? std::make_shared<testing::LoopbackConnectionFactory>(*sshd) : nullptr;
        TerminalPaneView& view = show(QStringLiteral("keys"));
        kestrix::TerminalView& terminal = view.surface()->terminalView();
        // The window is already up the second time: its new pane comes on screen a turn later.
        ASSERT_TRUE(waitUntil([&] { return terminal.isVisible(); }));
        const auto typeLine = [&terminal](const QString& line) {
            QTest::keyClicks(&terminal, line);
            QTest::keyClick(&terminal, Qt::Key_Return);
        };
        typeLine(QStringLiteral("k0-abcdef"));
        QTimer::singleShot(50ms, &terminal, [&] { typeLine(QStringLiteral("k50-ghijkl")); });
        QTimer::singleShot(200ms, &terminal, [&] { typeLine(QStringLiteral("k200-mnopqr")); });
        const QString expected = QStringLiteral("k0-abcdef\rk50-ghijkl\rk200-mnopqr\r");
        EXPECT_TRUE(waitUntil([&] { return tmux("cat typed.txt") == expected; }, 20000))
            << tmux("cat typed.txt").toStdString() << "\n"
            << testing::terminalText(terminal.terminal()).toStdString();
        EXPECT_EQ(view.sessionModel().channelWarning().get(), std::nullopt);
        delete pane;
        pane = nullptr;
        tmux("tmux kill-session -t " + target("keys"));
    }
}

} // namespace
} // namespace pelicarte
