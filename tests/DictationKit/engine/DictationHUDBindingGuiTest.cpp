/*
 * Binds a real panel to an engine and checks both directions: engine changes must appear in the
 * state the window shows, and clicks on the panel's buttons must act on the engine. The fixture
 * makes the engine before binding and shows the panel before any test looks at its window. Backend
 * callbacks need a settled event loop before the state is read, while setters and clicks are
 * checked at once.
 */
#include "DictationKit/engine/DictationHUDBinding.h"
#include "DictationKit/engine/EngineHarness.h"
#include "DictationKit/engine/MeetingTopicSummarizing.h"
#include "DictationKit/panel/DictationHUDController.h"
#include "DictationKit/panel/DictationHUDView.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace dictation::testing {
namespace {

// Answers without suspending, so a topic is ready as soon as its request runs.
class FixedTopic : public MeetingTopicSummarizing {
public:
    QCoro::Task<std::optional<QString>> summarizeTopic(QString) override {
        co_return QString("Quarterly budget");
    }
};

class DictationHUDBindingGuiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        make();
        DictationHUDBinding::bind(controller, *engine, "Dictation");
        controller.setVisible(true);
        ASSERT_NE(controller.window(), nullptr);
    }
    void TearDown() override {
        // The panel is hidden while the engine it is bound to still exists; the base TearDown
        // destroys that engine.
        controller.setVisible(false);
        EngineTest::TearDown();
    }
    const DictationHUDState& shown() const { return controller.window()->state(); }
    // Finds the first child of the given type, or null if there is none.
    template <typename Button> Button* button() const {
        return controller.window()->findChild<Button*>();
    }

    DictationHUDController controller;
};

TEST_F(DictationHUDBindingGuiTest, ThePanelFollowsTheEngine) {
    EXPECT_FALSE(shown().isRecording);
    EXPECT_EQ(shown().statusMessage, "Ready to dictate");
    startCloud();
    backend->callbacks.onDiagnostic({.peakLevel = 0.2f, .sentBytes = 6400});
    settleEvents();
    // Compares the complete state with a fresh one built from the engine; the lines after it check
    // single fields against known values.
    EXPECT_EQ(shown(), DictationHUDBinding::stateOf(*engine));
    EXPECT_TRUE(shown().isRecording);
    EXPECT_EQ(shown().audioDiagnostic, (LiveAudioDiagnostic{0.2f, 6400}));
    EXPECT_EQ(shown().hotkeyDisplayShortcut, engine->selectedHotkey().displayShortcut());
    engine->setHotkeyHoldMode(true);
    EXPECT_TRUE(shown().hotkeyHoldMode);
}

TEST_F(DictationHUDBindingGuiTest, AMeetingShowsItsClockAndTopicAndStopsFromThePanel) {
    engine->meetingTopicSummarizerProvider = [] { return std::make_shared<FixedTopic>(); };
    startCloud();
    // The meeting joins a cloud recording that is already running.
    engine->startMeetingRecording(home.path() + "/meeting.md", std::nullopt, false);
    // Five sentences of 69 characters, 345 in all, are enough text for a topic at the 5 s check.
    for (int i = 0; i < 5; ++i)
        final("We went through the budget for the coming quarter line by line today.");
    clock->advance(5);
    settleEvents();
    EXPECT_TRUE(shown().isMeetingRecording);
    EXPECT_EQ(shown().meetingTopic, "Quarterly budget");
    EXPECT_EQ(shown().meetingStartedAt, engine->meetingStartedAt());
    const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
    QDir().mkpath(folder);
    // The picture is only saved for viewing; no check depends on it.
    controller.window()->grab().save(folder + "/hud-engine-meeting.png");

    // One click ends the meeting and the recording, leaving the engine to finish the
    // transcription.
    QTest::mouseClick(button<QPushButton>(), Qt::LeftButton);
    EXPECT_FALSE(engine->isMeetingRecording());
    EXPECT_FALSE(shown().isMeetingRecording);
    EXPECT_TRUE(engine->isTranscribing());
}

TEST_F(DictationHUDBindingGuiTest, TheHideButtonHidesThePanelForGood) {
    QTest::mouseClick(button<QToolButton>(), Qt::LeftButton);
    EXPECT_TRUE(engine->hudHidden());
    // Stored as well, so an engine built later starts with the panel hidden.
    EXPECT_TRUE(preferences->hudHidden());
}

} // namespace
} // namespace dictation::testing
