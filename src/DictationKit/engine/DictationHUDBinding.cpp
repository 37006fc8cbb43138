/*
 * Builds a snapshot of the engine's published values and hands it to the panel, once at binding
 * time and again on each connected change signal. The panel's buttons travel the other way, as
 * callbacks into the engine.
 */
#include "DictationKit/engine/DictationHUDBinding.h"

#include "DictationKit/engine/DictationEngine.h"
#include "DictationKit/panel/DictationHUDController.h"

namespace dictation::DictationHUDBinding {

DictationHUDState stateOf(const DictationEngine& engine) {
    return {.isRecording = engine.isRecording(),
            .isMeetingRecording = engine.isMeetingRecording(),
            .statusMessage = engine.statusMessage(),
            .meetingTopic = engine.meetingTopic(),
            .audioDiagnostic = engine.audioDiagnostic(),
            .hotkeyHoldMode = engine.hotkeyHoldMode(),
            .hotkeyDisplayShortcut = engine.selectedHotkey().displayShortcut(),
            .meetingStartedAt = engine.meetingStartedAt()};
}

// The button callbacks hold the engine by reference, so it must still exist whenever the panel
// calls them. The signal connections use the controller as context, so Qt removes them when either
// object is destroyed. Calling this twice for one pair would connect every signal twice.
void bind(DictationHUDController& controller, DictationEngine& engine, const QString& appName) {
    controller.attach(&engine, appName,
                      {.stop = [&engine] { engine.stopFromHUD(); },
                       .dismiss = [&engine] { engine.setHUDHidden(true); }});
    const auto refresh = [&controller, &engine] { controller.setState(stateOf(engine)); };
    QObject::connect(&engine, &DictationEngine::isRecordingChanged, &controller, refresh);
    QObject::connect(&engine, &DictationEngine::isMeetingRecordingChanged, &controller, refresh);
    QObject::connect(&engine, &DictationEngine::statusMessageChanged, &controller, refresh);
    QObject::connect(&engine, &DictationEngine::meetingTopicChanged, &controller, refresh);
    QObject::connect(&engine, &DictationEngine::audioDiagnosticChanged, &controller, refresh);
    QObject::connect(&engine, &DictationEngine::hotkeyHoldModeChanged, &controller, refresh);
    QObject::connect(&engine, &DictationEngine::selectedHotkeyChanged, &controller, refresh);
    refresh();
}

} // namespace dictation::DictationHUDBinding
