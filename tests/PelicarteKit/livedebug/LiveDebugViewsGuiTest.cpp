#include "PelicarteKit/livedebug/LiveDebugSupport.h"
#include "PelicarteKit/model/AppModelDependencies.h"
#include "PelicarteKit/model/ManualSleeper.h"
#include "PelicarteKit/screens/mainwindow/MainFrameRig.h"
#include "support/OnboardingScreenshots.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/RecordingSignIn.h"
#include "PelicarteKit/livedebug/views/LiveDebugBanner.h"
#include "PelicarteKit/livedebug/views/LiveDebugMutationApprovalSheet.h"
#include "PelicarteKit/livedebug/views/LiveDebugSettingsSection.h"

#include "support/AccessibilityAudit.h"
#include "support/model/FakeLiveDebugSession.h"
#include "support/model/LiveDebugProposals.h"
#include "support/model/ShownLiveDebugMutation.h"

#include <QAccessible>
#include <QFontInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace std::chrono_literals;
namespace pt = pelicarte::testing;

namespace live_debug_views_gui_test {

// Main windows over a model whose owner prompt stays open until the test answers it.
class LiveDebugViews : public ::testing::Test {
protected:
    LiveDebugViews()
        : rig([this](pt::AppModelFixture& fixture) {
              fixture.ownerAuthorization = [this](QString) -> QCoro::Task<bool> {
                  ++prompts;
                  while (!answer)
                      co_await QCoro::sleepFor(5ms);
                  co_return *std::exchange(answer, std::nullopt);
              };
              fixture.dependencies.signIn = &signInWindows;
              sleeper = std::make_unique<pt::ManualSleeper>(fixture.now);
              fixture.dependencies.loopSleep = sleeper->sleeping();
          }) {}

    void signIn() { rig.fixture.gateway.signIn(); }
    // What the fake session publishes once started.
    void runSession(const QString& code, qint64 seconds) {
        auto& session = *rig.fixture.liveDebug;
        session.setPairingCode(code);
        session.setSecondsRemaining(seconds);
        session.setActive(true);
    }
    template <typename T> T* find(QWidget& in, const char* name) {
        return in.findChild<T*>(QLatin1String(name));
    }

    // A window holding only the card.
    LiveDebugSettingsSection& showCard(QWidget& window) {
        window.setWindowTitle(QStringLiteral("Diagnostics"));
        auto* const layout = new QVBoxLayout(&window);
        auto* const card = new LiveDebugSettingsSection(rig.fixture.liveDebugSupport(),
                                                        rig.fixture.credentialGate(), &window);
        layout->addWidget(card);
        window.resize(560, 620);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return *card;
    }

    int prompts = 0;
    pt::RecordingSignIn signInWindows;
    std::optional<bool> answer;
    std::unique_ptr<pt::ManualSleeper> sleeper;
    pt::MainFrameRig rig;
};

TEST_F(LiveDebugViews, TheCardStartsThroughThePromptAndShowsEachState) {
    QWidget window;
    LiveDebugSettingsSection* const card = &showCard(window);
    auto* const start = find<QPushButton>(*card, "liveDebugStart");
    auto* const reason = find<QLabel>(*card, "liveDebugStartBlocked");
    EXPECT_EQ(start->text(), "Start Live Debug (requires your password)");
    EXPECT_FALSE(reason->isVisible());
    pt::keepScreenshot(window.grab().toImage(), "live-debug-card-idle");

    // Signed in; the owner refuses.
    signIn();
    start->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts == 1; }));
    EXPECT_EQ(start->text(), "Starting…");
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(card->findChild<QProgressBar*>()->isVisible());
    pt::keepScreenshot(window.grab().toImage(), "live-debug-card-starting");
    answer = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }));
    EXPECT_EQ(reason->text(),
              "That wasn’t confirmed with your password, so Live Debug did not start.");
    EXPECT_TRUE(reason->isVisible());
    pt::keepScreenshot(window.grab().toImage(), "live-debug-card-blocked");
    EXPECT_TRUE(rig.fixture.liveDebug->starts.isEmpty());

    // Pressing again clears the reason at once; confirmed, the session starts.
    start->click();
    EXPECT_FALSE(reason->isVisible());
    answer = true;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rig.fixture.liveDebug->starts == QStringList{"cookie"}; }));
    runSession(QStringLiteral("012345"), 1800);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return find<QLabel>(*card, "liveDebugPairingCode")->text() == "012-345"; }));
    EXPECT_EQ(find<QLabel>(*card, "liveDebugTimeLeft")->text(), "Stops automatically in 30:00");
    EXPECT_TRUE(find<QWidget>(*card, "liveDebugActive")->isVisible());
    pt::keepScreenshot(window.grab().toImage(), "live-debug-card-active");

    find<QPushButton>(*card, "liveDebugStop")->click();
    EXPECT_EQ(rig.fixture.liveDebug->stops, 1);
    rig.fixture.liveDebug->setActive(false);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return find<QWidget>(*card, "liveDebugIdle")->isVisible(); }));
    EXPECT_EQ(start->text(), "Start Live Debug (requires your password)");
    EXPECT_FALSE(reason->isVisible());
}

TEST_F(LiveDebugViews, AnAbandonedSignInEndsTheStartWithoutAPrompt) {
    QWidget window;
    LiveDebugSettingsSection& card = showCard(window);
    auto* const start = find<QPushButton>(card, "liveDebugStart");
    start->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return signInWindows.shows == 1; }));
    sleeper->advance(119s);
    QApplication::processEvents();
    EXPECT_EQ(start->text(), "Starting…");
    sleeper->advance(2s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }));
    EXPECT_EQ(find<QLabel>(card, "liveDebugStartBlocked")->text(),
              "You need to sign in to Norvanta first. Open the sign-in window, sign in, then try "
              "again.");
    EXPECT_EQ(prompts, 0);
}

TEST_F(LiveDebugViews, TheBannerWrapsInANarrowWindowAndKeepsStopLast) {
    pt::FrameWindow& a = rig.open();
    pt::FrameWindow& b = rig.open();
    runSession(QStringLiteral("012345"), 1800);
    for (pt::FrameWindow* frame : {&a, &b}) {
        LiveDebugBanner& banner = frame->root->liveDebugBanner();
        ASSERT_TRUE(QTest::qWaitFor([&] { return banner.isVisible(); }));
        EXPECT_EQ(find<QLabel>(banner, "liveDebugBannerTime")->text(), "30:00 left");
        EXPECT_EQ(find<QLabel>(banner, "liveDebugBannerPairing")->text(), "Pairing code: 012-345");
        EXPECT_EQ(banner.geometry().top(), 0);
    }
    rig.fixture.liveDebug->setSecondsRemaining(59);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return find<QLabel>(a.root->liveDebugBanner(), "liveDebugBannerTime")->text() ==
               "0:59 left";
    }));

    a.window->setMinimumWidth(0);
    a.window->resize(420, 600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.window->width() == 420; }));
    LiveDebugBanner& banner = a.root->liveDebugBanner();
    QApplication::processEvents();
    auto* const message = find<QLabel>(banner, "liveDebugBannerMessage");
    auto* const stop = find<QPushButton>(banner, "liveDebugBannerStop");
    EXPECT_GT(message->height(), 2 * message->fontMetrics().height() - 2) << "wrapped";
    EXPECT_GT(stop->geometry().left(), message->geometry().right());
    EXPECT_GE(stop->geometry().right(), banner.width() - 14 - 2);
    pt::keepScreenshot(banner.grab().toImage(), "live-debug-banner-narrow");

    EXPECT_EQ(stop->accessibleName(), "Stop Live Debug");
    QAccessibleInterface* const strip = QAccessible::queryAccessibleInterface(&banner);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->role(), QAccessible::Heading);
    for (int i = 0; i < strip->childCount(); ++i)
        EXPECT_FALSE(
            strip->child(i)->text(QAccessible::Name).contains(QStringLiteral("visibility")))
            << "the eye is not announced";

    stop->click();
    EXPECT_EQ(rig.fixture.liveDebug->stops, 1);
    rig.fixture.liveDebug->setActive(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !banner.isVisible(); }));
}

// Support's texts as the planner would never pass them: markup and a right-to-left override.
TEST_F(LiveDebugViews, TheSheetShowsSupportTextPlainly) {
    const Server server = rig.addServer("Alpha");
    pt::ShownLiveDebugMutation shown(rig.fixture.liveDebugSupport());
    rig.pendingMutation = &shown;
    pt::FrameWindow& a = rig.open();
    LiveDebugMutationPlanner::Plan plan;
    plan.kind = LiveDebugMutationKind::setServerDisplayName;
    plan.serverId = server.id;
    plan.before = QStringLiteral("Alpha");
    plan.after = QStringLiteral("<b>Beta</b>\u202Egnp.exe");
    plan.newStringValue = plan.after;
    plan.description = QStringLiteral("Rename <i>Alpha</i>?");
    plan.summary = QStringLiteral("rename");
    shown.show(PendingLiveDebugMutation{"m1", "s1", plan});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return a.root->approvalSheet() && a.root->approvalSheet()->isVisible(); }));
    LiveDebugMutationApprovalSheet& sheet = *a.root->approvalSheet();
    EXPECT_LE(sheet.width(), LiveDebugMutationApprovalSheet::maximumWidth);

    auto* const now = find<QLabel>(sheet, "currentValue");
    auto* const next = find<QLabel>(sheet, "newValue");
    auto* const description = find<QLabel>(sheet, "approvalDescription");
    for (QLabel* label : {now, next, description})
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(now->text(), "Alpha");
    EXPECT_EQ(next->text(), "<b>Beta</b><U+202E>gnp.exe");
    EXPECT_EQ(description->text(), "Rename <i>Alpha</i>?");
    EXPECT_TRUE(now->font().fixedPitch() || QFontInfo(now->font()).fixedPitch());
    pt::keepScreenshot(sheet.grab().toImage(), "live-debug-sheet");
}

TEST_F(LiveDebugViews, TheSheetLocksWhileConfirmingAndStopClosesIt) {
    const Server server = rig.addServer("Alpha");
    pt::FrameWindow& a = rig.open();
    rig.fixture.liveDebug->runningSessionId = QStringLiteral("session-m1");
    rig.fixture.liveDebug->setActive(true);
    rig.fixture.liveDebug->callbacks.onMutationProposal(pt::portProposal("m1", server.id, 2222));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return a.root->approvalSheet() && a.root->approvalSheet()->isVisible(); }));
    LiveDebugMutationApprovalSheet& sheet = *a.root->approvalSheet();

    auto* const approve = find<QPushButton>(sheet, "approveButton");
    auto* const decline = find<QPushButton>(sheet, "declineButton");
    approve->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts == 1; }));
    EXPECT_EQ(approve->text(), "Confirming…");
    EXPECT_FALSE(approve->isEnabled());
    EXPECT_FALSE(decline->isEnabled());
    answer = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return approve->isEnabled(); }));
    EXPECT_EQ(approve->text(), "Approve");
    EXPECT_TRUE(decline->isEnabled());
    EXPECT_TRUE(rig.fixture.liveDebug->outcomes.isEmpty());
    EXPECT_TRUE(sheet.isVisible());

    // Stop from the banner closes the sheet and sends nothing.
    a.root->liveDebugBanner().findChild<QPushButton*>("liveDebugBannerStop")->click();
    rig.fixture.liveDebug->setActive(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a.root->approvalSheet(); }));
    EXPECT_TRUE(rig.fixture.liveDebug->outcomes.isEmpty());
}

} // namespace live_debug_views_gui_test
