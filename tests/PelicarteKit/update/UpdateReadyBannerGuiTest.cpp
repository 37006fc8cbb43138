/*
 * Shows the update banner in three real windows and checks its text, button, motion, announcements
 * and accessibility. One model feeds the banners, so a change made to it, by a full updater in the
 * first test and directly in others, must reach each window. Tests call openWindows() first,
 * change the model, then call settle() before judging the final look; checks placed ahead of
 * settle() look at the banner in motion. The last test covers the separate dialog for a check
 * started by hand.
 */
#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/update/ApplicationUpdateSurroundings.h"
#include "PelicarteKit/update/UpdateCheckDialog.h"
#include "PelicarteKit/update/UpdateObserverFakes.h"
#include "PelicarteKit/update/UpdateReadyAccessibility.h"
#include "PelicarteKit/update/UpdateReadyBanner.h"
#include "PelicarteKit/update/UpdateReadyObserver.h"
#include "PelicarteKit/update/UpdateReadySceneContainer.h"
#include "PelicarteKit/update/UpdateServerRig.h"
#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/SuiteWindowManager.h"

#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

const QString readyTitle = "Update to 2.1 (build 345) ready";
const QString relaunchingTitle = "Relaunching to install\u2026";

// Windows of the three scenes on the test's X server, managed by openbox.
class UpdateBannerGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One window manager serves the whole suite, since activation and focus between windows
        // depend on it.
        s_windowManager = new testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
    }
    static void TearDownTestSuite() { delete s_windowManager; }

    // A main window with a menu bar and a field, and the plain Dispatch and settings windows.
    void openWindows(bool reduceMotion = false) {
        auto* const central = new QWidget;
        auto* const layout = new QVBoxLayout(central);
        auto* const field = new QLineEdit(central);
        field->setAccessibleName("Search");
        layout->addWidget(field);
        layout->addStretch();
        mainWindow.setCentralWidget(central);
        mainWindow.menuBar()->addMenu("&Help");
        mainWindow.setAccessibleName("Pelicarte");
        mainWindow.resize(900, 600);
        dispatch.resize(540, 560);
        settings.resize(520, 420);
        dispatch.setAccessibleName("Dispatch");
        settings.setAccessibleName("Settings");
        // This order gives the indexes used by the tests: 0 is the main window, 1 Dispatch, 2
        // settings, for banners and announcements alike.
        const QList<std::pair<QWidget*, UpdateReadyScene>> scenes{
            {&mainWindow, UpdateReadyScene::main},
            {&dispatch, UpdateReadyScene::dispatch},
            {&settings, UpdateReadyScene::settings}};
        for (const auto& [window, scene] : scenes) {
            banners.append(UpdateReadySceneContainer::wrap(*window, scene,
                                                           {.updateModel = &model,
                                                            .externalUpdatesAllowed = true,
                                                            .reduceMotion = reduceMotion}));
            // Attached before the window is shown, so no early announcement is missed. A spy
            // cannot be copied, hence the shared pointer in the list.
            announcements.append(
                std::make_shared<QSignalSpy>(banners.last(), &UpdateReadyBanner::announced));
            window->show();
            // After earlier tests drew with no window manager, openbox now and then leaves a
            // window's first map unmanaged and never shown; it takes the second.
            if (!QTest::qWaitForWindowExposed(window, 1000)) {
                window->hide();
                window->show();
            }
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        }
    }
    int announcementCount() const {
        int count = 0;
        for (const auto& spy : announcements)
            count += int(spy->count());
        return count;
    }
    void expectEveryBanner(const QString& title, bool enabled) {
        for (UpdateReadyBanner* const banner : banners) {
            EXPECT_EQ(banner->title(), title);
            EXPECT_TRUE(banner->isVisible());
            EXPECT_EQ(banner->actionButton().isEnabled(), enabled);
        }
    }
    // Waits until every banner's fade and slide have run out (a busy machine runs them late).
    void settle() const {
        // The fixed wait comes first because an animation that has not started yet also reads as
        // Stopped, and the loop below would accept it.
        QTest::qWait(UpdateReadyBanner::animationMilliseconds + 150);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const UpdateReadyBanner* const banner : banners)
                    for (const QPropertyAnimation* const animation :
                         banner->findChildren<QPropertyAnimation*>())
                        if (animation->state() != QAbstractAnimation::Stopped)
                            return false;
                return true;
            },
            10000));
    }

    static inline testing::SuiteWindowManager* s_windowManager = nullptr;

    // Declared before the windows and so destroyed after them: the banners work with a pointer to
    // this model.
    UpdateReadyModel model;
    QMainWindow mainWindow;
    QWidget dispatch;
    QWidget settings;
    QList<UpdateReadyBanner*> banners;
    QList<std::shared_ptr<QSignalSpy>> announcements;
};

TEST_F(UpdateBannerGuiTest, AnUpdateShowsInEveryWindowAndASheetHoldsTheRelaunch) {
    testing::UpdateServerRig rig;
    QStringList logged;
    testing::RecordedSystemLog log{logged};
    ApplicationUpdateSurroundings& application = ApplicationUpdateSurroundings::shared();
    // Unlike a fake that never reports a decision, the application itself is asked here, and its
    // own events tell when windows change. That lets the sheet further down hold the relaunch.
    UpdateReadyObserver observer(UpdateReadyCallbackAdapter(model),
                                 {.decisions = application,
                                  .notificationCenter = *qApp,
                                  .timers = DelayedActionScheduling::timers(),
                                  .clock = application,
                                  .systemLog = log});
    // Made after the observer, the log and the rig, so it is destroyed before them.
    SelfUpdater updater(observer, rig.config());
    rig.countQuits(updater);
    rig.offer("2.1", "345", rig.payloadURL());
    openWindows();
    EXPECT_EQ(mainWindow.objectName(), "pelicarte.update-ready.scene.main");
    EXPECT_EQ(settings.objectName(), "pelicarte.update-ready.scene.settings");
    for (UpdateReadyBanner* const banner : banners)
        EXPECT_FALSE(banner->isVisible());

    updater.checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.bannerTitle().has_value(); }, 10000))
        << logged.join('\n').toStdString();
    settle();
    expectEveryBanner(readyTitle, true);
    EXPECT_EQ(announcementCount(), 1); // spoken once for the three windows
    UpdateReadyBanner& mainBanner = *banners[0];
    EXPECT_EQ(mainBanner.objectName(), UpdateReadyAccessibility::bannerIdentifier);
    EXPECT_EQ(mainBanner.actionButton().objectName(), UpdateReadyAccessibility::actionIdentifier);
    // The spoken name carries the title as well, so the button makes sense when reached without
    // the text beside it.
    EXPECT_EQ(mainBanner.actionButton().accessibleName(), "Relaunch to Install. " + readyTitle);
    EXPECT_EQ(mainBanner.accessibleName(), readyTitle);
    // 12 px below the menu bar, 16 px in from each side.
    EXPECT_EQ(mainBanner.y(), mainWindow.centralWidget()->y());
    EXPECT_EQ(mainBanner.width(), mainWindow.width());
    EXPECT_GE(mainBanner.actionButton().height(), 44);
    testing::keepScreenshot(mainWindow.grab().toImage(), "update-banner-ready");

    // A sheet on the Dispatch window: the press in the main window is taken back.
    QDialog sheet(&dispatch);
    // Window modality blocks the Dispatch window alone. The main window still takes input, so the
    // click reaches its banner and the refusal must come from the updater's side.
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setAccessibleName("Rename");
    sheet.resize(300, 120);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    mainWindow.activateWindow();
    QTest::mouseClick(&mainBanner.actionButton(), Qt::LeftButton);
    // The press is undone within the click: the state is ready again with the same build and
    // version, but the button is off until the decision ends.
    EXPECT_EQ(model.state(), UpdateReadyModel::State::ready("345", QString("2.1")));
    expectEveryBanner(readyTitle, false);
    EXPECT_EQ(rig.installed(), testing::UpdateServerRig::oldExecutable);
    EXPECT_EQ(rig.quits, 0);
    // Polling goes on while the hold lasts, so its end is noticed even if no window event tells of
    // it.
    EXPECT_TRUE(observer.isPolling());
    testing::keepScreenshot(mainWindow.grab().toImage(), "update-banner-disabled");

    // The sheet closes: its window notification brings the button back.
    sheet.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.isActionEnabled(); }, 2000));
    expectEveryBanner(readyTitle, true);

    // Pressed by keyboard in the settings window: every window says it installs.
    settings.activateWindow();
    // Key handling follows the active window, and activation is granted by the window manager some
    // time after the request.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    banners[2]->actionButton().setFocus();
    QTest::keyClick(&banners[2]->actionButton(), Qt::Key_Return);
    settle();
    // The press was made in one window, yet the title and the disabled button must show in all
    // three.
    expectEveryBanner(relaunchingTitle, false);
    EXPECT_EQ(rig.installed(), rig.payload);
    EXPECT_EQ(rig.quits, 1);
    EXPECT_GE(announcementCount(), 3); // ready, ready again after the hold, relaunching
    EXPECT_EQ(announcements[0]->count() + announcements[1]->count() + announcements[2]->count(),
              announcementCount());
    testing::keepScreenshot(mainWindow.grab().toImage(), "update-banner-relaunching");
    // As long as this process counts as running, the new build holds back; the marker is its first
    // sign of life.
    rig.quitThisProcess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(rig.marker()); }, 5000));
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
}

TEST_F(UpdateBannerGuiTest, TheButtonIsReachedByTabAndPressedWithSpace) {
    openWindows();
    int installs = 0;
    // No updater takes part: the callback given with the update stands for the install, and
    // counting its calls shows that one key press starts one install.
    ASSERT_TRUE(model.updateReady("345", QString("2.1"), [&] { ++installs; }));
    settle();
    mainWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
    const auto audit = testing::auditAccessibility(mainWindow);
    EXPECT_TRUE(audit.passed()) << audit.report();
    EXPECT_TRUE(audit.tabOrder.contains(&banners[0]->actionButton()));

    // Focus is set directly for the key press; that Tab gets there is judged by the tab order in
    // the audit above.
    banners[0]->actionButton().setFocus();
    QTest::keyClick(&banners[0]->actionButton(), Qt::Key_Space);
    EXPECT_EQ(installs, 1);
    EXPECT_TRUE(model.isRelaunching());
}

// With reduced motion the banner changes its opacity alone: its position is final from the first
// moment and stays so while it leaves.
TEST_F(UpdateBannerGuiTest, ReducedMotionFadesInPlaceAndAnAbortTakesTheBannersAway) {
    openWindows(true);
    ASSERT_TRUE(model.updateReady("345", std::nullopt, [] {}));
    // Already in its place while it fades in.
    EXPECT_EQ(banners[1]->y(), 0);
    // Without a version the title falls back to the build number.
    EXPECT_EQ(banners[1]->title(), "Update to build 345 ready");
    settle();
    model.updaterDidAbort();
    // Presented turns false at once, while the widget itself is hidden only when the fade has run
    // out, hence the second settle().
    EXPECT_FALSE(banners[1]->isPresented());
    EXPECT_EQ(banners[1]->y(), 0);
    settle();
    for (UpdateReadyBanner* const banner : banners)
        EXPECT_FALSE(banner->isVisible());
}

TEST_F(UpdateBannerGuiTest, WithMotionTheBannerSlidesInFromAbove) {
    openWindows(false);
    ASSERT_TRUE(model.updateReady("345", std::nullopt, [] {}));
    // Read before settle(), while the banner is still partly above the top edge. The Dispatch
    // window has no menu bar, so its resting place is exactly 0.
    EXPECT_LT(banners[1]->y(), 0);
    settle();
    EXPECT_EQ(banners[1]->y(), 0);
}

TEST_F(UpdateBannerGuiTest, ALongVersionWrapsAndTheButtonKeepsItsPlace) {
    openWindows(true);
    ASSERT_TRUE(model.updateReady("345", QString("2.1"), [] {}));
    settle();
    UpdateReadyBanner& banner = *banners[1];
    // Measured with the short title, as the base for the comparison after the long one.
    const QSize buttonSize = banner.actionButton().size();
    const int buttonRight = banner.actionButton().geometry().right();
    const int shortHeight = banner.height();

    // Fourteen times eight characters less the trailing space, 111 in all, which is too long for
    // one line in a window 540 wide. Offering the same build again is accepted and replaces the
    // title.
    ASSERT_TRUE(model.updateReady("345", QString("release ").repeated(14).trimmed(), [] {}));
    settle();
    EXPECT_GT(banner.height(), shortHeight);
    // The extra lines must come out of the text's share of the banner, so the button is neither
    // squeezed nor pushed aside.
    EXPECT_EQ(banner.actionButton().size(), buttonSize);
    EXPECT_EQ(banner.actionButton().geometry().right(), buttonRight);
    testing::keepScreenshot(dispatch.grab().toImage(), "update-banner-long-title");
}

TEST_F(UpdateBannerGuiTest, TheStoreBuildShowsNoBanner) {
    QWidget window;
    EXPECT_EQ(
        UpdateReadySceneContainer::wrap(
            window, UpdateReadyScene::dispatch,
            {.updateModel = &model, .externalUpdatesAllowed = false, .reduceMotion = std::nullopt}),
        nullptr);
    // The window gets its scene name even though no banner is made, so lookups by that name work
    // in both kinds of build.
    EXPECT_EQ(window.objectName(), "pelicarte.update-ready.scene.dispatch");
    // The model does accept the update, so the lack of a banner comes from the container and not
    // from an empty model.
    ASSERT_TRUE(model.updateReady("345", std::nullopt, [] {}));
    EXPECT_TRUE(window.findChildren<UpdateReadyBanner*>().isEmpty());
}

TEST_F(UpdateBannerGuiTest, TheCheckDialogShowsTheCheckersSentenceAndPassesTheAudit) {
    UpdateCheckDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A new dialog starts out as checking; showOutcome() is what ends that state.
    EXPECT_TRUE(dialog.isChecking());
    EXPECT_EQ(dialog.text(), "Checking for updates\u2026");
    dialog.showOutcome(UpdateCheckOutcome::failed(
        "Couldn't reach the update server. Check your internet connection and try again."));
    EXPECT_FALSE(dialog.isChecking());
    EXPECT_EQ(dialog.text(),
              "Couldn't reach the update server. Check your internet connection and try again.");
    // The sentence can be built without a dialog, from the outcome alone.
    EXPECT_EQ(UpdateCheckDialog::resultText(UpdateCheckOutcome::upToDate("2.0")),
              "Pelicarte 2.0 is the newest version.");
    const auto audit = testing::auditAccessibility(dialog);
    EXPECT_TRUE(audit.passed()) << audit.report();
    testing::keepScreenshot(dialog.grab().toImage(), "update-check-dialog");
    // It decides nothing: it does not hold a relaunch back.
    EXPECT_FALSE(ApplicationUpdateSurroundings::shared().userDecisionPresented());
}

} // namespace
} // namespace pelicarte
