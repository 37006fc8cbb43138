/*
 * Shows a real DictationPopover on screen, driven by a session model whose backends, power state
 * and clock come from a test harness. The tests change the model or the harness, let events or
 * clock time pass, and read back the popover's layout, texts and meter colour. The popover is
 * built only when open() is called, so a test can first bring the model into the state to be
 * shown. Screenshots are saved along the way, but no assertion looks at them.
 */
#include "PelicarteKit/dictation/DictationPopover.h"

#include "PelicarteKit/dictation/DictationHarness.h"
#include "PelicarteKit/dictation/MicLevelMeter.h"

#include "support/AccessibilityAudit.h"
#include "support/SuiteWindowManager.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using Layout = DictationPopover::Layout;

class DictationPopoverGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_windowManager = new testing::SuiteWindowManager; }
    static void TearDownTestSuite() {
        delete s_windowManager;
        s_windowManager = nullptr;
    }

    // The anchor must be exposed first, because the popover is its child and is placed under it. A
    // failed wait is reported but does not end the test: ASSERT macros need a void function, and
    // this one returns the popover.
    DictationPopover& open() {
        anchor.resize(200, 40);
        anchor.setAccessibleName("Anchor");
        EXPECT_TRUE(testing::SuiteWindowManager::showExposed(anchor));
        popover = std::make_unique<DictationPopover>(
            *model, [this] { ++stops; }, &anchor);
        popover->showUnder(anchor);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popover.get()));
        return *popover;
    }
    void screenshot(const QString& name) {
        QCoreApplication::processEvents();
        QDir().mkpath(QStringLiteral(PELICARTE_SCREENSHOT_DIR));
        popover->grab().save(QStringLiteral(PELICARTE_SCREENSHOT_DIR "/") + name);
    }

    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
    testing::DictationHarness h;
    std::unique_ptr<DictationSessionModel> model = h.make();
    QWidget anchor;
    // Declared after the anchor and the model so that it is destroyed before them. The other way
    // round, the anchor would delete its child and this pointer would delete it again.
    std::unique_ptr<DictationPopover> popover;
    int stops = 0;
};

TEST_F(DictationPopoverGuiTest, StartingOnTheDeviceThenListeningInTheCloud) {
    DictationPopover& view = open();
    EXPECT_EQ(view.layout(), Layout::listening);
    EXPECT_EQ(view.title(), "Starting\u2026");
    EXPECT_EQ(view.badge(), "On-device");
    EXPECT_EQ(view.text(), "Speak \u2014 your words type into the terminal as you go.");
    screenshot("dictation-popover-starting.png");

    h.cloud = true;
    model->toggle(h.sink());
    QCoreApplication::processEvents();
    EXPECT_EQ(view.title(), "Listening\u2026");
    EXPECT_EQ(view.badge(), "Cloud");
    h.backend().chunk("ship the release notes today", false);
    h.backend().callbacks.onDiagnostic({0.3f, 100});
    QCoreApplication::processEvents();
    EXPECT_EQ(view.text(), "ship the release notes today");
    screenshot("dictation-popover-listening-cloud.png");
    // The stop callback here only counts, so the model goes on recording until finish() is called
    // below.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(stops, 1);

    model->finish();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.layout(), Layout::warning);
    EXPECT_EQ(view.text(), "Finishing\u2026");
    screenshot("dictation-popover-finishing.png");
}

TEST_F(DictationPopoverGuiTest, PausedOffersResumeAndStopAndReturnResumes) {
    // On battery at 20 percent the paused text is the tap hint, not the one that offers a spoken
    // resume.
    h.power = {true, 20};
    model->toggle(h.sink());
    model->pause(DictationSessionModel::PauseReason::manual);
    DictationPopover& view = open();
    EXPECT_EQ(view.layout(), Layout::paused);
    EXPECT_EQ(view.title(), "Paused");
    EXPECT_EQ(view.text(), "Paused \u2014 tap the mic to resume.");
    screenshot("dictation-popover-paused.png");
    const testing::AccessibilityAudit audit = testing::auditAccessibility(view);
    EXPECT_TRUE(audit.passed()) << audit.report();

    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(model->isRecording().get());
    EXPECT_EQ(view.layout(), Layout::listening);

    model->pause(DictationSessionModel::PauseReason::manual);
    QCoreApplication::processEvents();
    view.stopButton().click();
    EXPECT_EQ(stops, 1);
}

TEST_F(DictationPopoverGuiTest, TheMeterIsGreyAtTwoHundredthsAndGreenAbove) {
    EXPECT_DOUBLE_EQ(MicLevelMeter::fillShare(0.2), 0.44);
    EXPECT_DOUBLE_EQ(MicLevelMeter::fillShare(0.6), 1.0);
    DictationPopover& view = open();
    model->toggle(h.sink());
    h.captures.last()->deliver({}, 0.02f);
    h.clock->advance(0.07);
    // A level of exactly 0.02 is not yet green, while 0.021 is: the limit itself belongs to the
    // grey side.
    EXPECT_NE(view.meter().fillColor(), QColor(52, 199, 89));
    h.captures.last()->deliver({}, 0.021f);
    h.clock->advance(0.07);
    EXPECT_EQ(view.meter().fillColor(), QColor(52, 199, 89));
    h.captures.last()->deliver({}, 0.3f);
    h.clock->advance(0.07);
    screenshot("dictation-popover-listening-device.png");
}

} // namespace
} // namespace pelicarte
