#include "PelicarteKit/creation/SessionCreation.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/recovery/RecoveryClaim.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/screens/sidebar/SidebarRecovery.h"
#include "PelicarteKit/screens/sidebar/SidebarToastOverlay.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"

#include "PelicarteCore/concurrency/TimerTimeout.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/model/AppModelFixture.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace pelicarte {
namespace {

using RecoveryToastKind = QuickRecoverToast::Kind;

// Each pause waits until the test opens its gate.
struct GatedPauses {
    QList<std::chrono::nanoseconds> asked;
    QList<std::shared_ptr<QTimer>> gates;
    int ended = 0;

    SidebarRecovery::Sleeper sleeper() {
        return [this](std::chrono::nanoseconds duration, CancellationToken) -> QCoro::Task<void> {
            asked.append(duration);
            // Far off until opened; held by the test alone, so it goes with the test.
            QTimer& gate = *gates.emplace_back(std::make_shared<QTimer>());
            gate.setSingleShot(true);
            gate.start(std::chrono::hours(1));
            co_await TimerTimeout(gate);
            ++ended;
        };
    }
    // The pause resumes from the event loop a turn after its timer fires, and its caller goes on
    // in that turn; a busy machine can take longer than any fixed wait for both.
    void open(int index) {
        const int before = ended;
        gates[index]->start(0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended > before; }));
    }
};

class SidebarRecoveryGuiTest : public ::testing::Test {
protected:
    SidebarRecoveryGuiTest() : model(fixture.make()) {
        SidebarView::Environment environment;
        environment.toastSleeper = pauses.sleeper();
        environment.toastTransition = std::chrono::milliseconds(0);
        sidebar = new SidebarView(RootView::sidebarServices(model), bus, focus,
                                  std::move(environment), &window);
        auto* const layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sidebar);
        window.resize(320, 640);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QObject::connect(&bus, &WindowEventBus::openSession,
                         [this](const SessionNavigationTarget& target) { posted << target; });
    }
    std::optional<QuickRecoverToast> shown() const { return sidebar->quickRecoverToast().get(); }
    void quickRecover(const QString& sessionName) {
        Q_EMIT bus.requestQuickRecoverSession(
            WindowRequestInfo::session(server, sessionName, std::nullopt));
        QTest::qWait(5);
    }

    testing::AppModelFixture fixture;
    AppModel& model;
    WindowEventBus bus;
    WindowFocus focus;
    GatedPauses pauses;
    QWidget window;
    SidebarView* sidebar = nullptr;
    QUuid server = QUuid::createUuid();
    QList<SessionNavigationTarget> posted;
};

TEST(SidebarRecoveryToasts, BulkCountsChooseKindAndWords) {
    struct Case {
        int opened;
        int failed;
        std::optional<RecoveryToastKind> kind;
        QString message;
    };
    const QString away = "may have been removed, or the server isn't reachable right now.";
    const QList<Case> cases{
        {0, 1, RecoveryToastKind::failure, "Couldn't reopen that conversation. It " + away},
        {0, 3, RecoveryToastKind::failure,
         "Couldn't reopen any of those 3 conversations. They " + away},
        {0, 0, RecoveryToastKind::failure,
         "Couldn't reopen any of those 0 conversations. They " + away},
        {2, 1, RecoveryToastKind::info,
         "Reopened 2 of 3. The other 1 couldn't be reopened — they " + away},
        {1, 0, RecoveryToastKind::success, "Reopened 1 conversation."},
        {4, 0, RecoveryToastKind::success, "Reopened 4 conversations."},
    };
    for (const Case& c : cases) {
        BulkRecoverResult result;
        for (int i = 0; i < c.opened; ++i)
            result.opened.append({QUuid::createUuid(), QString("s%1").arg(i), {}, {}});
        for (int i = 0; i < c.failed; ++i)
            result.failedTitles.append(QString("t%1").arg(i));
        const std::optional<QuickRecoverToast> toast = SidebarRecovery::bulkToast(result);
        ASSERT_TRUE(toast) << c.opened << c.failed;
        EXPECT_EQ(toast->kind, *c.kind) << c.opened << c.failed;
        EXPECT_EQ(toast->message, c.message) << c.opened << c.failed;
    }
}

TEST(SidebarRecoveryToasts, OneClickOutcomesChooseKindAndWords) {
    using Error = OneClickRecoverError::Kind;
    using Strategy = OneClickRecoverResult::Strategy;
    const QString m1 = "We don't have enough information about this terminal to reconnect it "
                       "automatically. Use \"Pick a saved conversation to recover…\" instead.";
    const QString m2 = "This assistant doesn't have a verified recovery command yet. Use \"Pick a "
                       "saved conversation to recover…\" instead.";
    const QString m3 = "The recovery helper for this assistant isn't installed on this server, so "
                       "we can't reopen the conversation here yet.";
    struct Case {
        OneClickRecoverOutcome outcome;
        std::optional<RecoveryToastKind> kind;
        QString message;
    };
    const QList<Case> cases{
        {OneClickRecoverResult{"recover-1", Strategy::exactSessionId, "Back."},
         RecoveryToastKind::success, "Back."},
        {OneClickRecoverResult{"recover-1", Strategy::titleSearch, "Found by title."},
         RecoveryToastKind::info, "Found by title."},
        {OneClickRecoverError{Error::sessionDidNotAppear, "recover-9"}, RecoveryToastKind::failure,
         "Couldn't move this conversation to a fresh account — the new terminal \"recover-9\" "
         "never came up. The conversation may not be reachable from any healthy account right "
         "now, or every account in the pool is rate-limited. Try \"Pick a saved conversation to "
         "recover…\" to rescue it manually."},
        {OneClickRecoverError{Error::other, "ssh died"}, RecoveryToastKind::failure,
         "Couldn't reconnect: ssh died"},
        {OneClickRecoverError{Error::cancelled, {}}, std::nullopt, {}},
        {OneClickRecoverError{Error::noIdentifyingInfo, {}}, RecoveryToastKind::failure, m1},
        {OneClickRecoverError{Error::helperMissing, {}}, RecoveryToastKind::failure, m3},
        {OneClickRecoverError{Error::unsupportedProvider, {}}, RecoveryToastKind::failure, m2},
    };
    for (const Case& c : cases) {
        const std::optional<QuickRecoverToast> toast = SidebarRecovery::claudeToast(c.outcome);
        ASSERT_EQ(toast.has_value(), c.kind.has_value()) << c.message.toStdString();
        if (toast) {
            EXPECT_EQ(toast->kind, *c.kind);
            EXPECT_EQ(toast->message, c.message);
        }
    }
}

TEST_F(SidebarRecoveryGuiTest, AnUnknownTerminalGetsTheFailureToastForItsTime) {
    quickRecover("gone");
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->kind, RecoveryToastKind::failure);
    EXPECT_TRUE(shown()->message.startsWith("We don't have enough information"));
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(sidebar->toastOverlay().toast()->isVisible());
    EXPECT_EQ(sidebar->toastOverlay().toastMessage()->text(), shown()->message);
    ASSERT_EQ(pauses.asked.size(), 1);
    EXPECT_EQ(pauses.asked[0], SidebarRecovery::singleToastHold);
    testing::keepScreenshot(window.grab().toImage(), "sidebar-toast-failure");
    pauses.open(0);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(sidebar->toastOverlay().toast()->isVisible());
}

TEST_F(SidebarRecoveryGuiTest, ALaterToastKeepsItsFullTimeAndDismissClearsAtOnce) {
    quickRecover("first");
    const QUuid first = shown()->id;
    quickRecover("second");
    const QUuid second = shown()->id;
    EXPECT_NE(first, second);
    // The first run's time ends: the second toast stays.
    pauses.open(0);
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->id, second);
    sidebar->toastOverlay().dismissButton()->click();
    EXPECT_FALSE(shown());
    pauses.open(1);
    EXPECT_FALSE(shown());
}

TEST_F(SidebarRecoveryGuiTest, AConversationBeingRecoveredIsNotRecoveredAgain) {
    KCRScriptParser::Entry entry;
    entry.sessionId = "c1";
    entry.title = "Fix login";
    const DetachedConversationRef ref{server, entry};
    {
        // Held by a recovery started elsewhere (the sheet, Find, a bulk run).
        const RecoveryClaim first(model.sessionRecoveryService(), RecoveryClaim::Kind::conversation,
                                  "c1");
        ASSERT_TRUE(first.held());
        const RecoveryClaim second(model.sessionRecoveryService(),
                                   RecoveryClaim::Kind::conversation, "c1");
        EXPECT_FALSE(second.held());
        sidebar->recovery().recoverDetachedConversation(ref);
        sidebar->recovery().recoverDetachedConversationInNewWindow(ref);
        QTest::qWait(5);
        EXPECT_FALSE(shown());
        EXPECT_TRUE(pauses.asked.isEmpty());
    }
    EXPECT_TRUE(model.sessionRecoveryService().recoveringConversationIds().get().isEmpty());
    // Free again: the recovery runs, and an unknown server ends in the failure toast.
    sidebar->recovery().recoverDetachedConversation(ref);
    QTest::qWait(5);
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->kind, RecoveryToastKind::failure);
    EXPECT_TRUE(shown()->message.startsWith("Couldn't reopen \"Fix login\"."));
}

TEST_F(SidebarRecoveryGuiTest, MalformedRequestsDoNothing) {
    QVariantMap textServer = WindowRequestInfo::session(server, "s", std::nullopt);
    textServer.insert(WindowRequestInfo::serverIdKey, server.toString());
    Q_EMIT bus.requestQuickRecoverSession(textServer);
    QVariantMap noName;
    noName.insert(WindowRequestInfo::serverIdKey, QVariant::fromValue(server));
    Q_EMIT bus.requestQuickRecoverSession(noName);
    // The recover sheet's request, with its server as text, presents nothing either.
    QVariantMap textSheet;
    textSheet.insert(WindowRequestInfo::serverIdKey, server.toString());
    Q_EMIT bus.requestRecoverSession(textSheet);
    QTest::qWait(5);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(sidebar->recoverTarget());
    EXPECT_FALSE(sidebar->recoverSheet());

    const auto findWarnings = [] {
        int count = 0;
        for (const DiagnosticEntry& entry : DiagnosticLog::shared().snapshot())
            count += entry.category == "find" && entry.level == DiagnosticEntry::Level::warning &&
                     entry.message == "Detached-recover request arrived without a usable "
                                      "conversation reference; ignoring.";
        return count;
    };
    const int before = findWarnings();
    Q_EMIT bus.requestRecoverDetached({});
    QTest::qWait(5);
    EXPECT_EQ(findWarnings(), before + 1);
    EXPECT_FALSE(shown());
}

TEST_F(SidebarRecoveryGuiTest, ToastKindsAndTheDuplicationPillAreDrawn) {
    SidebarToastOverlay& overlay = sidebar->toastOverlay();
    const QList<std::pair<RecoveryToastKind, QString>> kinds{
        {RecoveryToastKind::success, "Reopened \"Fix login\" in a new terminal."},
        {RecoveryToastKind::info, "Reopened 2 of 3. The other 1 couldn't be reopened."},
        {RecoveryToastKind::failure, "Couldn't reopen \"Fix login\"."}};
    for (const auto& [kind, message] : kinds) {
        sidebar->showQuickRecoverToast(SidebarRecovery::toast(kind, message));
        EXPECT_TRUE(overlay.toast()->isVisible());
        EXPECT_EQ(overlay.toastMessage()->text(), message);
        testing::keepScreenshot(window.grab().toImage(),
                                "sidebar-toast-" + SidebarToastOverlay::symbolFor(kind));
    }
    SessionCreation& detached = model.sessionCreationService();
    detached.noteDuplicateStarted("\"Fix login\"");
    EXPECT_TRUE(overlay.pill()->isVisible());
    EXPECT_TRUE(overlay.pillProgress()->isVisible());
    EXPECT_FALSE(overlay.pillImage()->isVisible());
    testing::keepScreenshot(window.grab().toImage(), "sidebar-duplication-pill");
    detached.noteDuplicateEnded(false);
    EXPECT_FALSE(overlay.pillProgress()->isVisible());
    EXPECT_TRUE(overlay.pillImage()->isVisible());
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    detached.noteDuplicateEnded(true);
    EXPECT_FALSE(overlay.pill()->isVisible());
}

// Outside the tests the toast slides up from the bottom edge while it fades in, and fades out
// before it hides.
TEST(SidebarToastMotion, TheToastSlidesAndFadesInAndOut) {
    testing::AppModelFixture fixture;
    AppModel& model = fixture.make();
    WindowEventBus bus;
    WindowFocus focus;
    QWidget window;
    auto* const sidebar =
        new SidebarView(RootView::sidebarServices(model), bus, focus, {}, &window);
    auto* const layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sidebar);
    window.resize(320, 640);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QFrame* const toast = sidebar->toastOverlay().toast();
    // At rest the toast draws no effect at all.
    const auto opacity = [toast] {
        const auto* const fade = qobject_cast<QGraphicsOpacityEffect*>(toast->graphicsEffect());
        return fade ? fade->opacity() : 1.0;
    };

    sidebar->showQuickRecoverToast(
        SidebarRecovery::toast(QuickRecoverToast::Kind::success, "Reopened 1 conversation."));
    // Shown at once, but see-through until its motion has run.
    EXPECT_TRUE(toast->isVisible());
    EXPECT_LT(opacity(), 1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opacity() == 1.0; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast->y() == 0; }, 5000)) << "in its place";

    sidebar->dismissQuickRecoverToast();
    EXPECT_TRUE(toast->isVisible()) << "fading out";
    EXPECT_EQ(sidebar->toastOverlay().toastMessage()->text(), "Reopened 1 conversation.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toast->isVisible(); }, 5000));
    EXPECT_FALSE(toast->graphicsEffect());
}

} // namespace
} // namespace pelicarte
