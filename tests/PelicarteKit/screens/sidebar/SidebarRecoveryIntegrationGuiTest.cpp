#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionEntries.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/screens/sessions/RecoverSessionSheet.h"
#include "PelicarteKit/screens/sidebar/SidebarRecovery.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/StandInAgent.h"
#include "support/model/ModelOverSshd.h"
#include "support/model/SkippingClock.h"
#include "support/model/SleepingBy.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using namespace std::chrono_literals;

const QString recoveryAgentFixtures = QStringLiteral(PELICARTE_AGENT_FIXTURES);
const QString fixLoginId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString olderId = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString tidyApiId = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");

QPalette recoveryDarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Base, QColor(0x28, 0x28, 0x28));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Button, QColor(0x32, 0x32, 0x32));
    dark.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    dark.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    return dark;
}

// A sidebar over a model that reaches a real sshd and tmux. The key user's login shells find the
// stand-in agents and the stand-in resume launchers (kcr for Claude Code, kxr for Codex) in
// ~/bin; the model's waits poll the real server for a quarter of a second at most and move its
// clock on by the rest.
class SidebarRecoveryIntegration : public testing::ModelOverSshd {
protected:
    void SetUp() override {
        home = server->keyUserHome();
        QDir(home).removeRecursively();
        agents.install({"claude", "codex"});
        for (const QString launcher : {"kcr", "kxr"})
            installLauncher(launcher);

        ModelOverSshd::SetUp();
        fixture.dependencies.clock = std::make_shared<pelicarte::testing::SkippingClock>(skipped);
        fixture.dependencies.commandPollingSleep =
            pelicarte::testing::sleepingBy([this](quint64 ns, CancellationToken token) {
                return shortSleep(std::chrono::nanoseconds(ns), std::move(token));
            });
        fixture.dependencies.loopSleep = pelicarte::testing::sleepingBy(
            [this](std::chrono::nanoseconds duration, CancellationToken token) {
                return shortSleep(duration, std::move(token));
            });
        useOutsideStoreConnections();
        model = &makeModel();
        model->workspaceListService().replaceWorkspaces({filing});

        SidebarView::Environment environment;
        environment.openWindow = [this](const SessionWindowKey& key) { windows.append(key); };
        environment.toastTransition = 0ms;
        environment.toastSleeper = [this](std::chrono::nanoseconds duration,
                                          CancellationToken) -> QCoro::Task<void> {
            holds.append(duration);
            co_return;
        };
        sidebar = new SidebarView(RootView::sidebarServices(*model), bus, focus,
                                  std::move(environment), &window);
        auto* const layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sidebar);
        window.resize(320, 640);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        sidebar->quickRecoverToast().subscribe(
            sidebar, [this](const std::optional<QuickRecoverToast>& toast) {
                if (toast)
                    toasts.append(*toast);
            });
        QObject::connect(&bus, &WindowEventBus::openSession,
                         [this](const SessionNavigationTarget& target) { posted.append(target); });
    }
    void TearDown() override {
        delete sidebar;
        endBackgroundWork();
        ModelOverSshd::TearDown();
    }

    QCoro::Task<void> shortSleep(std::chrono::nanoseconds duration, CancellationToken token) {
        const std::chrono::nanoseconds real = std::min<std::chrono::nanoseconds>(duration, 250ms);
        co_await cancellableSleep(real, token);
        skipped += duration - real;
    }
    void installLauncher(const QString& name) {
        QFile::remove(home + "/bin/" + name);
        ASSERT_TRUE(QFile::copy(recoveryAgentFixtures + "/" + name, home + "/bin/" + name));
    }

    // The sheet the sidebar shows after a "Pick a saved conversation…" request, once loaded.
    RecoverSessionSheet* pickSavedConversation() {
        Q_EMIT bus.requestRecoverSession({{WindowRequestInfo::serverIdKey, box.id},
                                          {WindowRequestInfo::workspaceIdKey, filing.id}});
        RecoverSessionSheet* const sheet = sidebar->recoverSheet();
        if (!sheet || !QTest::qWaitFor([sheet] { return !sheet->isLoading(); }, 30000))
            return nullptr;
        return sheet;
    }
    DetachedConversationRef conversation(const QString& id, const QString& title,
                                         AgentKind kind = AgentKind::claude) const {
        KCRScriptParser::Entry entry;
        entry.sessionId = id;
        entry.title = title;
        entry.agentKind = kind;
        return {box.id, entry};
    }
    bool waitForToasts(qsizetype count) const {
        return QTest::qWaitFor([&] { return toasts.size() >= count; }, 60000);
    }

    testing::StandInAgent agents{*server};
    QString home;
    std::chrono::nanoseconds skipped{0};
    AppModel* model = nullptr;
    Workspace filing = testing::workspace(QStringLiteral("Main"), {});
    WindowEventBus bus;
    WindowFocus focus;
    QWidget window;
    SidebarView* sidebar = nullptr;
    QList<SessionWindowKey> windows;
    QList<std::chrono::nanoseconds> holds;
    QList<QuickRecoverToast> toasts;
    QList<SessionNavigationTarget> posted;
};

TEST_F(SidebarRecoveryIntegration, TheSheetListsNewestFirstAndReturnResumesIntoTheWindow) {
    writeFile("kcr-listing", "## 1. Fix the login flow\n# 2 minutes ago \302\267 14 msgs\n"
                             "kcr " +
                                 fixLoginId.toUtf8() + "\n## 2. \n# 3 days ago\nkcr " +
                                 olderId.toUtf8() + "\n");
    RecoverSessionSheet* const sheet = pickSavedConversation();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sidebar->recoverTarget());
    EXPECT_EQ(sidebar->recoverTarget()->serverId, box.id);
    EXPECT_EQ(sidebar->recoverTarget()->workspaceId, filing.id);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->isVisible());
    // Claude Code's two and the Codex stand-in's one, newest first; the newest is selected.
    ASSERT_EQ(sheet->list()->count(), 3);
    EXPECT_EQ(sheet->selectedId(), fixLoginId);
    EXPECT_EQ(sheet->list()->item(0)->data(Qt::AccessibleTextRole).toString(),
              "Claude Fix the login flow, 2 minutes ago · 14 msgs");
    EXPECT_TRUE(sheet->resumeButton()->isEnabled());
    EXPECT_TRUE(sheet->resumeButton()->isDefault());
    testing::keepScreenshot(sheet->grab().toImage(), "recover-sheet-light");
    const auto audit = testing::auditAccessibility(*sheet);
    EXPECT_TRUE(audit.passed()) << audit.report();
    sheet->setPalette(recoveryDarkPalette());
    testing::keepScreenshot(sheet->grab().toImage(), "recover-sheet-dark");

    // Down and up move the selection; Return resumes the selected one.
    sheet->list()->setFocus();
    QTest::keyClick(sheet->list(), Qt::Key_Down);
    EXPECT_EQ(sheet->selectedId(), tidyApiId);
    QTest::keyClick(sheet->list(), Qt::Key_Up);
    const QPointer<RecoverSessionSheet> watched(sheet);
    QTest::keyClick(sheet->list(), Qt::Key_Return);
    EXPECT_TRUE(!watched || watched->isResuming());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watched; }, 60000));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].serverId, box.id);
    EXPECT_TRUE(posted[0].sessionName.startsWith("recover-"))
        << posted[0].sessionName.toStdString();
    EXPECT_EQ(posted[0].socketName, std::nullopt);
    EXPECT_EQ(posted[0].title, std::nullopt);
    EXPECT_TRUE(tmuxSessions().contains(posted[0].sessionName));
    EXPECT_EQ(launched("kcr").size(), 1);
    EXPECT_TRUE(launched("kcr")[0].contains(fixLoginId));
    EXPECT_FALSE(sidebar->recoverTarget());
    // Filed into the workspace the request named.
    const QList<WorkspaceItem>& items = model->workspaceList().workspaces().get()[0].items;
    EXPECT_TRUE(std::any_of(items.cbegin(), items.cend(), [&](const WorkspaceItem& item) {
        return item.tmuxSessionName == posted[0].sessionName;
    }));

    // Escape while a resume runs closes the sheet at once; the resume still opens its session.
    RecoverSessionSheet* const again = pickSavedConversation();
    ASSERT_TRUE(again);
    again->list()->setFocus();
    QTest::keyClick(again->list(), Qt::Key_Down);
    QTest::keyClick(again->list(), Qt::Key_Return);
    QTest::keyClick(again, Qt::Key_Escape);
    EXPECT_FALSE(sidebar->recoverTarget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted.size() == 2; }, 60000));
    EXPECT_EQ(posted[1].sessionName, "recover-" + tidyApiId.left(8));
    EXPECT_EQ(launched("kxr"), QStringList{"[" + tidyApiId + "]"});
}

TEST_F(SidebarRecoveryIntegration, TheSheetTellsWhyItHasNothingToResume) {
    // No helper at all.
    for (const QString launcher : {"kcr", "kxr"})
        QFile::remove(home + "/bin/" + launcher);
    RecoverSessionSheet* sheet = pickSavedConversation();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->messageTitle()->text(), "No recovery helper is available");
    EXPECT_TRUE(sheet->messageBody()->text().startsWith(
        "Pelicarte couldn't find a verified recovery helper"));
    EXPECT_FALSE(sheet->resumeButton()->isEnabled());
    testing::keepScreenshot(sheet->grab().toImage(), "recover-sheet-no-helper");

    // A Claude Code helper whose listing fails, and no other helper.
    writeScript("kcr", "echo 'kcr: the session index is unreadable' >&2\nexit 3");
    const QUuid firstContext = sidebar->recoverTarget()->id;
    sheet = pickSavedConversation();
    ASSERT_TRUE(sheet);
    EXPECT_NE(sidebar->recoverTarget()->id, firstContext);
    EXPECT_EQ(sheet->messageTitle()->text(), "Couldn't load saved sessions");
    // The listing's failure as the connection reports it.
    EXPECT_EQ(sheet->messageBody()->text(), "Remote command exited with status 3.");
    EXPECT_FALSE(sheet->resumeButton()->isEnabled());
    sheet->setPalette(recoveryDarkPalette());
    testing::keepScreenshot(sheet->grab().toImage(), "recover-sheet-failed-dark");

    // A helper with nothing saved.
    installLauncher("kcr");
    writeFile("kcr-listing", "");
    sheet = pickSavedConversation();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->messageTitle()->text(), "No saved sessions");
    EXPECT_FALSE(sheet->resumeButton()->isEnabled());
    testing::keepScreenshot(sheet->grab().toImage(), "recover-sheet-empty");

    // Escape closes it, and the sidebar forgets the request.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sidebar->recoverTarget());
}

TEST_F(SidebarRecoveryIntegration, AResumeThatStartsNothingKeepsTheSheetOpenWithItsSelection) {
    writeFile("kcr-fails", "");
    QFile::remove(home + "/bin/kxr");
    RecoverSessionSheet* const sheet = pickSavedConversation();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->list()->count(), 1);
    sheet->resumeButton()->click();
    EXPECT_TRUE(sheet->isResuming());
    EXPECT_FALSE(sheet->resumeButton()->isEnabled());
    testing::keepScreenshot(sheet->grab().toImage(), "recover-sheet-resuming");
    ASSERT_TRUE(QTest::qWaitFor([sheet] { return !sheet->isResuming(); }, 90000));
    EXPECT_EQ(sheet->resumeError(), "Couldn't start a new terminal for the recovered session.");
    EXPECT_TRUE(sheet->footerError()->isVisible());
    EXPECT_EQ(sheet->selectedId(), fixLoginId);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(posted.isEmpty());
    testing::keepScreenshot(sheet->grab().toImage(), "recover-sheet-resume-failed");
    // Pressing again hides the sentence until the new answer.
    sheet->resumeButton()->click();
    EXPECT_FALSE(sheet->footerError()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([sheet] { return !sheet->isResuming(); }, 90000));
    EXPECT_TRUE(sheet->footerError()->isVisible());
    EXPECT_EQ(launched("kcr").size(), 2);
}

TEST_F(SidebarRecoveryIntegration, ADetachedConversationReopensOnceThenIsFoundStillRunning) {
    const DetachedConversationRef fix = conversation(fixLoginId, "Fix the login flow");
    // A second click while the first runs starts nothing: one agent per conversation.
    TaskHandle::start([this, fix](CancellationToken) -> QCoro::Task<void> {
        co_await sidebar->recovery().recoverDetachedConversation(fix);
    });
    TaskHandle::start([this, fix](CancellationToken) -> QCoro::Task<void> {
        co_await sidebar->recovery().recoverDetachedConversation(fix);
    });
    ASSERT_TRUE(waitForToasts(1));
    EXPECT_EQ(toasts[0].kind, QuickRecoverToast::Kind::success);
    EXPECT_EQ(toasts[0].message, "Reopened \"Fix the login flow\" in a new terminal.");
    EXPECT_EQ(holds, QList<std::chrono::nanoseconds>{SidebarRecovery::singleToastHold});
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].title, "Fix the login flow");
    EXPECT_EQ(launched("kcr").size(), 1);
    EXPECT_EQ(tmuxSessions().filter("recover-").size(), 1);

    // It runs now: the live session opens, and nothing new starts.
    TaskHandle::start([this, fix](CancellationToken) -> QCoro::Task<void> {
        co_await sidebar->recovery().recoverDetachedConversation(fix);
    });
    ASSERT_TRUE(waitForToasts(2));
    EXPECT_EQ(toasts[1].message, "Opened \"Fix the login flow\" — it was still running, so we "
                                 "reconnected you to the live session.");
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted[1].sessionName, posted[0].sessionName);
    EXPECT_EQ(launched("kcr").size(), 1);
}

TEST_F(SidebarRecoveryIntegration, InANewWindowInBulkAndByQuickRecovery) {
    TaskHandle::start([this](CancellationToken) -> QCoro::Task<void> {
        co_await sidebar->recovery().recoverDetachedConversationInNewWindow(
            conversation(fixLoginId, "Fix the login flow"));
    });
    ASSERT_TRUE(waitForToasts(1));
    EXPECT_EQ(toasts[0].message, "Reopened \"Fix the login flow\" in a new window.");
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0].sessionName.startsWith("recover-"));
    EXPECT_EQ(windows[0].title, "Fix the login flow");
    EXPECT_TRUE(posted.isEmpty());

    // Two at once, one of them Codex's: the first opens here, the toast counts both.
    const QList<DetachedConversationRef> two{
        conversation(olderId, "Older work"),
        conversation(tidyApiId, "Tidy the API", AgentKind::codex)};
    TaskHandle::start([this, two](CancellationToken) -> QCoro::Task<void> {
        co_await sidebar->recovery().bulkRecoverDetachedConversations(two);
    });
    ASSERT_TRUE(waitForToasts(2));
    EXPECT_EQ(toasts[1].kind, QuickRecoverToast::Kind::success);
    EXPECT_EQ(toasts[1].message, "Reopened 2 conversations.");
    EXPECT_EQ(holds.last(), SidebarRecovery::bulkToastHold);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(launched("kxr"), QStringList{"[" + tidyApiId + "]"});
    EXPECT_TRUE(tmuxSessions().contains(posted[0].sessionName));

    // An ended Codex terminal filed with its conversation: quick recovery resumes it.
    QList<Workspace> workspaces = model->workspaceList().workspaces().get();
    WorkspaceItem filed = testing::item(box.id, "codex-work");
    ProviderSessionRef ref = ProviderSessionRef::claude("C1", std::nullopt);
    ref.agentKind = AgentKind::codex;
    filed.providerSessionRef = ref;
    workspaces[0].items.append(filed);
    model->workspaceListService().replaceWorkspaces(workspaces);
    Q_EMIT bus.requestQuickRecoverSession(
        WindowRequestInfo::session(box.id, "codex-work", std::nullopt));
    ASSERT_TRUE(waitForToasts(3));
    EXPECT_EQ(toasts[2].kind, QuickRecoverToast::Kind::success);
    EXPECT_EQ(toasts[2].message, "Resumed the same OpenAI Codex conversation on a fresh terminal.");
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted[1].sessionName, "recover-C1");
    EXPECT_EQ(posted[1].socketName, std::nullopt);
    EXPECT_EQ(posted[1].title, std::nullopt);
    EXPECT_TRUE(tmuxSessions().contains("recover-C1"));
}

} // namespace
} // namespace pelicarte
