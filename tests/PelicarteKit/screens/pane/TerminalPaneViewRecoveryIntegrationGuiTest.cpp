/*
 * Drives a real terminal pane against a loopback sshd whose tmux session holds an agent that has
 * gone back to its shell, and checks the two ways out that the ended-conversation banner offers:
 * resuming in place and recovering into a new session. SetUp installs the launchers, files the
 * conversation under session "w" and samples the exited agent, all before show() builds the pane,
 * so the banner has its facts from the start. The tests then trigger a banner action and read the
 * result from the pane's observable values, the window bus and the launcher's log in the key
 * user's home.
 */
#include "PaneTestSupport.h"

#include "PelicarteKit/dictation/DictationHarness.h"
#include "PelicarteKit/model/AppModelDependencies.h"
#include "PelicarteKit/model/SessionEntries.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/recovery/views/EndedConversationBanner.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/pane/PaneBannerOf.h"
#include "PelicarteKit/screens/pane/TerminalDictationHotkey.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"
#include "support/OnboardingScreenshots.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include "support/StandInAgent.h"
#include "support/SuiteWindowManager.h"
#include "support/model/SampledValues.h"
#include "support/model/SkippingClock.h"
#include "support/model/SleepingBy.h"
#include "support/model/WindowedModelOverSshd.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

const QString recoveryConversation = QStringLiteral("0123abcd-1111-2222-3333-444455556666");

// A pane over the loopback sshd whose session "w" ran the stand-in agent until it exited to its
// shell, with the stand-in launchers in the key user's ~/bin. The model's polling waits sleep a
// quarter of a second at most and move its clock on by the rest.
class TerminalPaneViewRecoveryLive : public testing::WindowedModelOverSshd {
protected:
    void SetUp() override {
        // The home is emptied first, so a kcr.log or kcr-fails that an earlier test left there
        // can't change what this one launches or reads. The launchers go in afterwards, or they
        // would be wiped too.
        home = server->keyUserHome();
        QDir(home).removeRecursively();
        agents.install({QStringLiteral("claude")});
        // QFile::copy does not overwrite, so a kcr that is already in bin has to go before the
        // copy or the assertion fails.
        QFile::remove(home + "/bin/kcr");
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(PELICARTE_AGENT_FIXTURES "/kcr"), home + "/bin/kcr"));
        ModelOverSshd::SetUp();
        // This authorization, the clock and the polling sleep are replaced before makeModel(), so
        // that the model is made with them.
        fixture.ownerAuthorization = [](QString) -> QCoro::Task<bool> { co_return true; };
        fixture.dependencies.clock = std::make_shared<pelicarte::testing::SkippingClock>(skipped);
        fixture.dependencies.commandPollingSleep =
            pelicarte::testing::sleepingBy([this](quint64 ns, CancellationToken token) {
                // A wait of 10 s sleeps 250 ms and adds 9.75 s to `skipped`, which the model's
                // clock is built on; a wait of 100 ms sleeps in full and adds nothing. Either way
                // the model sees the whole wait go by, so its timeouts keep their proportions.
                const std::chrono::nanoseconds wanted(ns);
                const std::chrono::nanoseconds real =
                    std::min<std::chrono::nanoseconds>(wanted, 250ms);
                skipped += wanted - real;
                return cancellableSleep(real, std::move(token));
            });
        makeModel();
        // The item carries the same conversation id in both fields, and the tests look for that id
        // in the launcher's arguments.
        WorkspaceItem filed = testing::item(box.id, QStringLiteral("w"));
        filed.providerSessionRef = ProviderSessionRef::claude(recoveryConversation, std::nullopt);
        filed.claudeConversationId = recoveryConversation;
        fixture.workspaceListService().replaceWorkspaces(
            {testing::workspace(QStringLiteral("Main"), {filed})});
        exitAgent(true);
    }
    void TearDown() override {
        // The pane goes while the model and its services still exist. Deleting a child widget also
        // takes it out of its window, so the window's destructor won't delete it again; a test
        // that never called show() deletes null, which does nothing.
        delete pane;
        ModelOverSshd::TearDown();
    }

    // The "=" asks tmux for exactly this session name rather than a prefix of it, and the answer
    // is the program in the foreground of the session's current pane.
    static QString paneCommand() {
        return QString::fromUtf8(server->runAsKeyUser(
                                     "tmux display-message -p -t '=w:' '#{pane_current_command}'"))
            .trimmed();
    }
    // Starts the agent the first time, then has it exit to its shell; the sample says so.
    void exitAgent(bool start = false) {
        if (start)
            agents.start(QStringLiteral("w"));
        agents.control(QStringLiteral("w"), QStringLiteral("claude-exited"));
        // The sample is changed only once tmux reports the shell, so what the model is told agrees
        // with what a resume would type into.
        ASSERT_TRUE(testing::StandInAgent::waitUntil([] { return paneCommand() == "bash"; }));
        sample(AwaitingState::shellAfterAgent);
    }
    void sample(AwaitingState state) {
        // The key has no socket name, like the target that show() gives the pane, so both mean the
        // same session.
        testing::SampledValues(fixture.statusSamplingService()).changeStates([&](auto& states) {
            states.insert({box.id, QStringLiteral("w"), std::nullopt}, state);
        });
    }
    // The tests read one line per launcher run, oldest first, with the arguments in brackets. A
    // log that isn't there gives an empty list.
    QStringList launched() const {
        QFile file(home + "/kcr.log");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Returns once the pane has a live channel, or after 20 s without one. It uses EXPECT because
    // gtest's ASSERT can't be used in a function that returns a value, so a failed start is
    // reported here and the test goes on with the pane.
    TerminalPaneView& show() {
        TerminalPaneView::Seams seams;
        seams.dictationHotkey = &hotkey;
        seams.dictation = dictation.environment();
        seams.log = &fixture.log;
        seams.sessionModel.log = &fixture.log;
        seams.sessionModel.tmuxTiming = TmuxService::Timing{50ms, 10000ms, 20ms, {}};
        pane = new TerminalPaneView({box.id, QStringLiteral("w"), std::nullopt, std::nullopt},
                                    terminalPaneServicesOf(fixture), contributions, bus, focus,
                                    std::move(seams));
        window.setCentralWidget(pane);
        window.resize(720, 420);
        EXPECT_TRUE(testing::SuiteWindowManager::showExposed(window));
        EXPECT_TRUE(waitUntil([&] { return pane->sessionModel().channel() != nullptr; }, 20000))
            << pane->sessionModel().startupError().get().value_or("").toStdString();
        return *pane;
    }
    // Null while the window holds no banner, which is why the waits test the pointer before its
    // visibility.
    EndedConversationBanner* banner() const { return window.findChild<EndedConversationBanner*>(); }
    // Needs a banner with a menu, so callers wait for the banner first. Gives null when no entry
    // has exactly this text.
    QAction* resumeItem(const QString& text) const {
        for (QAction* action : banner()->resumeMenu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    testing::StandInAgent agents{*server};
    QString home;
    std::chrono::nanoseconds skipped{0};
    WindowEventBus bus;
    WindowFocus focus;
    const PaneBannerOf<EndedConversationBanner> endedConversation;
    // This initializer runs while the fixture is being built and uses `endedConversation`, so that
    // member has to stay declared above it.
    PaneContributions contributions = [this] {
        PaneContributions only;
        only.addBottomBanner(endedConversation);
        return only;
    }();
    // Made before the window: its pane uses them until the window, going first, hides it.
    testing::DictationHarness dictation;
    // The hotkey below takes references to this store, so the store is declared first and
    // destroyed after it.
    const std::shared_ptr<DefaultsStore> hotkeyDefaults =
        DefaultsStore::inFile(fixture.standardPath() + QStringLiteral(".hotkey"));
    TerminalDictationHotkey hotkey{*hotkeyDefaults, *hotkeyDefaults, nullptr};
    QMainWindow window;
    TerminalPaneView* pane = nullptr;
};

// "Any working account" types the launcher's resume into the exited agent's shell; the agent
// coming back hides the banner before any new sample. A launcher that brings nothing back
// leaves the banner with the reason.
TEST_F(TerminalPaneViewRecoveryLive, ResumeHereBringsTheAgentBackInTheSameSession) {
    TerminalPaneView& view = show();
    ASSERT_TRUE(waitUntil([&] { return banner() && banner()->isVisible(); }));
    ASSERT_TRUE(banner()->resumeMenu());
    resumeItem(QStringLiteral("Any working account"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return view.reconnectBannerDismissed().get(); }, 30000))
        << view.reconnectError().get().value_or("(no error)").toStdString();
    // Comparing the whole list also proves that the launcher ran just once.
    EXPECT_EQ(launched(), QStringList{"[next][" + recoveryConversation + "][1-200]"});
    EXPECT_EQ(paneCommand(), "claude");
    ASSERT_TRUE(waitUntil([&] { return !view.bottomBanner(); }));

    // The agent back in a sample, then gone again: the banner returns.
    sample(AwaitingState::agentReady);
    // Without `start` this only makes the running agent exit, and it blocks until the shell is
    // back in the foreground.
    exitAgent();
    ASSERT_TRUE(waitUntil([&] { return banner() && banner()->isVisible(); }));
    // The second half counts on this empty file to make the launcher bring no agent back.
    QFile fails(home + "/kcr-fails");
    ASSERT_TRUE(fails.open(QIODevice::WriteOnly));
    fails.close();
    resumeItem(QStringLiteral("Default account"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return view.reconnectError().get().has_value(); }, 30000));
    EXPECT_EQ(*view.reconnectError().get(),
              "Couldn’t confirm the resume — the conversation didn’t come back up. Try again, or "
              "use New terminal / Right-click → Pick a saved conversation.");
    EXPECT_FALSE(view.reconnectInFlight().get());
    EXPECT_TRUE(banner() && banner()->isVisible());
    // "Default account" passes the conversation id alone, without the [next] and [1-200] of the
    // first run.
    EXPECT_EQ(launched().last(), "[" + recoveryConversation + "]");
}

// "New terminal" recovers the Claude Code conversation into a fresh session and asks the window
// to show it.
TEST_F(TerminalPaneViewRecoveryLive, NewTerminalOpensTheRecoveredSession) {
    TerminalPaneView& view = show();
    ASSERT_TRUE(waitUntil([&] { return banner() && banner()->isVisible(); }));
    QList<SessionNavigationTarget> opened;
    QObject::connect(&bus, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget& target) { opened.append(target); });
    banner()->findChild<QPushButton*>(QStringLiteral("newTerminalButton"))->click();
    // An error ends the wait as well, so a failed recovery is reported with its reason by the next
    // assertion rather than after the full minute.
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty() || view.reconnectError().get(); }, 60000));
    ASSERT_EQ(opened.size(), 1) << view.reconnectError().get().value_or("").toStdString();
    EXPECT_EQ(opened.front().serverId, box.id);
    EXPECT_TRUE(opened.front().sessionName.startsWith("recover-"))
        << opened.front().sessionName.toStdString();
    EXPECT_FALSE(opened.front().socketName);
    EXPECT_FALSE(view.reconnectInFlight().get());
    // The same arguments as "Any working account" gives, this time for a session of its own.
    EXPECT_EQ(launched().last(), "[next][" + recoveryConversation + "][1-200]");
}

} // namespace
} // namespace pelicarte
